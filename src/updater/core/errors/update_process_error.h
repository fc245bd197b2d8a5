#pragma once

#include "updater/core/errors/update_error.h"

#include <QStringList>

// An outside program that ended with a non-zero exit code; the message is
// its standard output, a line break and its standard error.
class UpdateProcessError : public UpdateError {
public:
    UpdateProcessError(QString program, QStringList arguments, int exitCode, QString message);
    const QString &program() const { return m_program; }
    const QStringList &arguments() const { return m_arguments; }
    int exitCode() const { return m_exitCode; }
    QString toString() const override;

private:
    QString m_program;
    QStringList m_arguments;
    int m_exitCode;
};
