#pragma once

#include <QList>
#include <QString>
#include <QVariantList>

// A boolean SQL condition with its bound values. Conditions are made from the
// schema's columns (Column's comparisons) and combined here; values never
// enter the text.
class SqlExpression {
public:
    SqlExpression(QString sql, QVariantList arguments = {});

    const QString &sql() const { return m_sql; }
    const QVariantList &arguments() const { return m_arguments; }

    SqlExpression operator&&(const SqlExpression &other) const;
    SqlExpression operator||(const SqlExpression &other) const;
    SqlExpression operator!() const;

    // All conditions together; true for none.
    static SqlExpression allOf(const QList<SqlExpression> &conditions);
    // Any of the conditions; false for none.
    static SqlExpression anyOf(const QList<SqlExpression> &conditions);

private:
    static SqlExpression combine(const QList<SqlExpression> &conditions, const QString &joiner,
                                 const QString &empty);

    QString m_sql;
    QVariantList m_arguments;
};
