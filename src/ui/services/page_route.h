#pragma once

#include <QObject>
#include <QQmlEngine>
#include <QVariant>
#include <QVariantMap>

// The route of the page it is made in: the router's top entry when the page is
// built, kept for the page's life. A page covered by a newer one still reads
// its own parameters here, where `Router` tells those of the top page.
class PageRoute : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QVariantMap pathParameters READ pathParameters CONSTANT)
    Q_PROPERTY(QVariant extra READ extra CONSTANT)

public:
    // Reads the locator's router; without one the route is empty.
    explicit PageRoute(QObject *parent = nullptr);

    QVariantMap pathParameters() const { return m_pathParameters; }
    QVariant extra() const { return m_extra; }

private:
    QVariantMap m_pathParameters;
    QVariant m_extra;
};
