#pragma once

#include "updater/core/errors/update_error.h"

// A file-system operation that failed: what was attempted and the path concerned.
class UpdateFileSystemError : public UpdateError {
public:
    UpdateFileSystemError(const QString &text, QString path);
    // What was attempted, with the system's reason for the last failed call (errno).
    static UpdateFileSystemError fromErrno(const QString &what, QString path);
    const QString &path() const { return m_path; }
    QString toString() const override;

private:
    QString m_path;
};
