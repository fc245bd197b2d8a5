#pragma once

#include "updater/core/errors/update_error.h"

// A file-system operation that failed: what was attempted and the path concerned.
class UpdateFileSystemError : public UpdateError {
public:
    UpdateFileSystemError(const QString &text, QString path, int errorNumber = 0);
    // What was attempted, with the system's reason for the last failed call (errno).
    static UpdateFileSystemError fromErrno(const QString &what, QString path);
    // The same for a reason taken earlier: `errorNumber` is an errno value.
    static UpdateFileSystemError fromErrorNumber(const QString &what, QString path, int errorNumber);
    const QString &path() const { return m_path; }
    // The errno value of the failed call; 0 when the failure had none.
    int errorNumber() const { return m_errorNumber; }
    QString toString() const override;

private:
    QString m_path;
    int m_errorNumber = 0;
};
