#pragma once

#include "updater/core/errors/update_error.h"

// An argument that breaks its rule: the argument's name and what is wrong.
class UpdateArgumentError : public UpdateError {
public:
    UpdateArgumentError(QString name, QString problem);
    const QString &name() const { return m_name; }
    const QString &problem() const { return m_problem; }
    QString toString() const override;

private:
    QString m_name;
    QString m_problem;
};
