#pragma once

#include <QObject>
#include <QString>
#include <QUrl>
#include <QtQml/qqmlregistration.h>

class QJSEngine;
class QQmlEngine;

// Picture addresses for views.
class Images : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON

public:
    using QObject::QObject;

    static Images *create(QQmlEngine *qmlEngine, QJSEngine *jsEngine);

    // The image source of a network picture through the shared image cache; the
    // empty text for an empty address.
    Q_INVOKABLE QString net(const QString &address) const;
    // The same picture cut to a disc, for round frames (empty for an empty address).
    Q_INVOKABLE QString netRound(const QString &address) const;
    // The same picture filling a frame of `width` x `height` pixels as a centred
    // crop, its corners rounded by `radius` pixels (empty for an empty address).
    Q_INVOKABLE QString netFramed(const QString &address, int width, int height, qreal radius) const;
    // The image source of a bundled picture from its bundle path ("assets/platforms/pc.svg").
    Q_INVOKABLE QString asset(const QString &bundlePath) const;
    // A bundled picture filling a frame of `width` x `height` pixels as a
    // centred crop, its corners rounded by `radius` pixels.
    Q_INVOKABLE QString assetFramed(const QString &bundlePath, int width, int height, qreal radius) const;
    // The same for a local file (a path or a file: address; empty for an empty one).
    Q_INVOKABLE QString fileFramed(const QString &path, int width, int height, qreal radius) const;
    // The 600 x 400 crop of a games-database picture (empty for an empty address).
    Q_INVOKABLE QString resizeRawgImage(const QString &address) const;
};
