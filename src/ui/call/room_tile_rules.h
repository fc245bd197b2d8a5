/*
 * Gives QML stateless access to the tile rules through static functions on a singleton.
 */
#pragma once

#include <QObject>
#include <QtQml/qqmlregistration.h>

// The tiles' size rules, for QML.
class RoomTileRules : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON

public:
    using QObject::QObject;

    // True for a width of 179, false for 180.
    Q_INVOKABLE static bool compactBadge(double width);
    Q_INVOKABLE static double barHeight(double level);
    Q_INVOKABLE static QString badgeTitle(const QString &userName, const QString &participantName,
                                          const QString &identity);
    // Empty for an unknown user, even when a username is passed.
    Q_INVOKABLE static QString badgeHandle(bool userKnown, const QString &username);
};
