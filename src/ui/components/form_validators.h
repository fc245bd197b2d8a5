#pragma once

#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>

class QJSEngine;
class QQmlEngine;

// The checks that forms give their fields as validators. Each returns the error
// text in the current language, or the empty text when the value passes; values
// are checked as typed (no trimming) unless a check says otherwise.
class FormValidators : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON

public:
    using QObject::QObject;

    static FormValidators *create(QQmlEngine *qmlEngine, QJSEngine *jsEngine);

    // Fails for the empty text and for a text of only white space.
    Q_INVOKABLE QString required(const QString &value) const;
    Q_INVOKABLE QString minLength(const QString &value, int count) const;
    Q_INVOKABLE QString maxLength(const QString &value, int count) const;
    // One "@" with a non-empty local part, and a domain with a dot between non-empty labels.
    Q_INVOKABLE QString email(const QString &value) const;
    Q_INVOKABLE QString sameAs(const QString &value, const QString &other) const;
    // The first failing text of the checks above, in the order required, minLength
    // (when `min` > 0), maxLength (when `max` > 0).
    Q_INVOKABLE QString text(const QString &value, int min, int max) const;
};
