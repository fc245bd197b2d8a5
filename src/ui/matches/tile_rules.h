#pragma once

#include <QColor>
#include <QObject>
#include <QVariantList>
#include <QVariantMap>
#include <QtQml/qqmlregistration.h>

class QJSEngine;
class QQmlEngine;

// The sizes, colours and scroll rules the platform and game screens draw by.
class TileRules : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON

public:
    using QObject::QObject;

    static TileRules *create(QQmlEngine *qmlEngine, QJSEngine *jsEngine);

    Q_INVOKABLE static QColor neonColor(qint64 rawgId);
    // The neon colour mixed 60 % towards white: the tint of platform icons.
    Q_INVOKABLE static QColor neonTint(qint64 rawgId);
    // The image source of a bundled icon drawn in one colour.
    Q_INVOKABLE static QString tintedIcon(const QString &bundlePath, const QColor &color);
    // {"asset": bundle path of the icon, "name": display name}.
    Q_INVOKABLE static QVariantMap platformInfo(qint64 rawgId);
    // The neon buttons of these platform ids, in the fixed table's order, each a map
    // with "platformId", "asset" and "size".
    Q_INVOKABLE static QVariantList userPlatforms(const QVariantList &ids);

    // A neon button's icon height: the size's share of the window width, the
    // width counted as 500 above 600.
    Q_INVOKABLE static double neonIconHeight(double windowWidth, int iconSize);
    // A home carousel: items a third of the width in whole pixels, the carousel
    // 1.4 items high within 280 ... 460. A list of fractional items places them
    // by a rounded average, so its snap points drift off the arrows' targets
    // and pull a slide away from where it was going.
    Q_INVOKABLE static double carouselItemExtent(double availableWidth);
    Q_INVOKABLE static double carouselHeight(double availableWidth);
    // The item before or after the one nearest the offset, within 0 ... maxOffset:
    // a view left between items (at its end, or brought to a focused item's edge)
    // goes back on to the items' edges.
    Q_INVOKABLE static double carouselTarget(double offset, double itemExtent, bool forward,
                                             double maxOffset);
    // Where a slide going to the offset comes to rest: the nearest item's edge,
    // within 0 ... maxOffset (a slide to the end goes on to an item's edge when
    // the next page makes the end move away).
    Q_INVOKABLE static double carouselRest(double offset, double itemExtent, double maxOffset);
    // A scroll that ended within one item of the end asks for the next page.
    Q_INVOKABLE static bool carouselNearEnd(double offset, double itemExtent, double maxOffset);
    // Four match cards to a row with 16 between them.
    Q_INVOKABLE static double matchCardWidth(double availableWidth);
    // The empty-matches panel is wide above 800.
    Q_INVOKABLE static bool wideEmptyPanel(double windowWidth);
    // A list asks for its next page at 90 % of a scrollable extent; one that
    // cannot scroll (no extent) never does.
    Q_INVOKABLE static bool reachedPagingZone(double offset, double maxOffset);
    // "0 ..." / "1 match" / "n matches" under a carousel game.
    Q_INVOKABLE static QString matchCountText(qint64 count);
};
