#pragma once

#include <QDate>
#include <QDateTime>
#include <QObject>
#include <QString>
#include <QVariant>
#include <QtQml/qqmlregistration.h>

// The date texts of the chat views. Days are local calendar dates, so the day
// before today is found by calendar, not by subtracting 24 hours (which is
// wrong on daylight-saving days). Language-dependent forms use explicit
// English and Spanish patterns.
class ChatDateTexts : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON

public:
    enum class Day { today, yesterday, other };

    using QObject::QObject;

    static Day dayOf(const QDate &date, const QDate &today);
    // "December 14, 2026" / "14 de diciembre de 2026".
    static QString longDate(const QDate &date, const QString &language);
    // The day-header text: the translated today or yesterday, else the long date.
    static QString dayHeader(const QDateTime &moment, const QDate &today, const QString &language);
    // The chat list's time: today the locale's short time ("5:08 PM" / "17:08"),
    // any other day "dd/MM".
    static QString listTime(const QDateTime &moment, const QDate &today, const QString &language);
    // A bubble's time of day, 24-hour "HH:mm" in every language.
    static QString bubbleTime(const QDateTime &moment);

    // The same against the local clock and the application's language.
    Q_INVOKABLE static QString dayHeader(const QDateTime &moment);
    // `date` as a cached row's JSON form holds it: milliseconds or ISO-8601 text;
    // the empty text for anything else.
    Q_INVOKABLE static QString listTimeOf(const QVariant &date);
    Q_INVOKABLE static QString bubbleTimeOf(const QDateTime &moment) { return bubbleTime(moment); }
};
