#pragma once

#include "updater/core/errors/update_error.h"
#include "updater/io/native_install_transaction_status.h"

// A step of the swap failed: the transaction is rolled back with this result
// code and cause.
class SwapFailure : public UpdateError {
public:
    using Code = NativeInstallTransactionStatus::ResultCode;

    SwapFailure(Code code, InstallFailureCause cause, QString message)
        : UpdateError(std::move(message))
        , code(code)
        , cause(cause)
    {
    }
    Code code;
    InstallFailureCause cause;
};
