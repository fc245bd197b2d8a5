#pragma once

#include "i18n/app_locale.h"

#include <QDateTime>
#include <QObject>
#include <QtQml/qqmlregistration.h>

class QJSEngine;
class QQmlEngine;

// The match dates of the match cards and the game page, in the language of the
// translations. The toolkit has no date skeletons, so each language's pattern is
// written out here; day and month names come from that language's locale.
class MatchDates : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON

public:
    using QObject::QObject;

    static MatchDates *create(QQmlEngine *qmlEngine, QJSEngine *jsEngine);

    // "EEEE, d MMMM yyyy - hh:mm a": "Sunday, 5 January 2025 - 02:07 PM",
    // "domingo, 5 enero 2025 - 02:07 p. m.".
    static QString cardDateIn(const QDateTime &date, AppLocale locale);
    // "EEE, d MMM · HH:mm": "Sun, 5 Jan · 14:07", "dom., 5 ene. · 14:07".
    static QString upcomingDateIn(const QDateTime &date, AppLocale locale);

    // The same in the current language of the translations.
    Q_INVOKABLE static QString cardDate(const QDateTime &date);
    Q_INVOKABLE static QString upcomingDate(const QDateTime &date);
    // Whether the date is after the present moment, asked when a row is drawn.
    Q_INVOKABLE static bool isAhead(const QDateTime &date);
};
