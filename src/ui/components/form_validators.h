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
    // The lower-cased value is a mailbox address: a local part of symbol runs joined
    // by single dots (or a quoted string), "@", domain labels each followed by a dot,
    // and a last label that begins and ends with a letter. The empty text fails.
    Q_INVOKABLE QString email(const QString &value) const;
    // 3 to 32 characters, none of them a separator or symbol of the forbidden set
    // (underscore, dot, hyphen, space, !@#<>?":`~;[]\|=+()*&^%); other letters of
    // any script, digits and unnamed symbols pass.
    Q_INVOKABLE QString userNameRule(const QString &value) const;
    // Over `count` characters: the "invalid length" text (the password cap).
    Q_INVOKABLE QString invalidLength(const QString &value, int count) const;
    Q_INVOKABLE QString sameAs(const QString &value, const QString &other) const;
    // The first failing text of the checks above, in the order required, minLength
    // (when `min` > 0), maxLength (when `max` > 0).
    Q_INVOKABLE QString text(const QString &value, int min, int max) const;

    // The account forms' field rules, each the first failing text of its checks.
    // A user name: required, the user-name rule, then at most `maxLength`
    // characters when `maxLength` > 0 (the sign-up form caps at 20, profile
    // editing gives 0 for no cap).
    Q_INVOKABLE QString userName(const QString &value, int maxLength) const;
    // Required, then the e-mail rule.
    Q_INVOKABLE QString requiredEmail(const QString &value) const;
    // Required, at least `minLength` characters when `minLength` > 0, at most 40
    // ("invalid length").
    Q_INVOKABLE QString password(const QString &value, int minLength) const;

    static constexpr int passwordMaxLength = 40;
};
