#pragma once

#include <QList>
#include <QString>

// The outcome of a table's integrity check before a write: the failures under
// the row field names, in column order.
class IntegrityReport {
public:
    struct Failure {
        QString field;
        QString message;
        bool operator==(const Failure &) const = default;
    };

    static QString notNullableMessage();
    static QString requiredMessage();

    void add(QString field, QString message);
    bool isValid() const { return m_failures.isEmpty(); }
    const QList<Failure> &failures() const { return m_failures; }
    // Throws InvalidDataError naming the record (its printed form) and every failure.
    void throwIfInvalid(const QString &printedRecord) const;

private:
    QList<Failure> m_failures;
};
