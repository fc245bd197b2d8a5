#pragma once

#include <QObject>
#include <QString>
#include <QVariant>
#include <QVariantMap>
#include <QtQml/qqmlregistration.h>

// What the match form page needs from its navigation's extra object: a map of
// "game" (a games-database game: "name" text, "id" integer, optional
// "background_image") and "platformId" (an integer). Anything else leaves the
// route invalid with an explanation, and the page shows the error view.
class MatchFormRoute : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(bool valid READ valid CONSTANT)
    Q_PROPERTY(QString failure READ failure CONSTANT)
    Q_PROPERTY(QVariantMap game READ game CONSTANT)
    Q_PROPERTY(int platformId READ platformId CONSTANT)

public:
    // Reads the router's current extra object.
    explicit MatchFormRoute(QObject *parent = nullptr);
    MatchFormRoute(const QVariant &extra, QObject *parent);

    bool valid() const { return m_failure.isEmpty(); }
    QString failure() const { return m_failure; }
    QVariantMap game() const { return m_game; }
    int platformId() const { return m_platformId; }

private:
    void read(const QVariant &extra);

    QString m_failure;
    QVariantMap m_game;
    int m_platformId = 0;
};
