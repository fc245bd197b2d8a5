#pragma once

#include "updater/core/errors/update_error.h"

// An error reply of the native installer: a code and a message.
class NativePlatformError : public UpdateError {
public:
    NativePlatformError(QString code, QString message);
    const QString &code() const { return m_code; }
    QString toString() const override;

private:
    QString m_code;
};
