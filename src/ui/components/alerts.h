#pragma once

#include <QObject>
#include <QString>
#include <QVariantMap>
#include <QtQml/qqmlregistration.h>

class QJSEngine;
class QQmlEngine;

// The one alert of the window: a modal sentence without buttons that a click
// outside it or the dismiss key closes. The window's AlertDialog shows it; a new
// alert while one is open takes its place.
class Alerts : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    Q_PROPERTY(bool open READ isOpen NOTIFY changed)
    Q_PROPERTY(QString text READ text NOTIFY changed)
    Q_PROPERTY(Kind kind READ kind NOTIFY changed)

public:
    // warning: yellow warning icon, red border; success: green check, light blue border.
    enum Kind { Warning, Success };
    Q_ENUM(Kind)

    static Alerts &instance();
    // The QML singleton: the process-wide instance, owned by C++.
    static Alerts *create(QQmlEngine *qmlEngine, QJSEngine *jsEngine);

    bool isOpen() const { return m_open; }
    QString text() const { return m_text; }
    Kind kind() const { return m_kind; }

    Q_INVOKABLE void showAlert(const QString &text);
    Q_INVOKABLE void showSuccesfulAlert(const QString &text);
    // The warning alert with the translated code under the map's "message".
    Q_INVOKABLE void showErrorServerAlert(const QVariantMap &reply);
    // The service error map standing for a failure without a usable reply
    // ("message": "NETWORK_ERROR"), for callers that pass a map on.
    static QVariantMap networkErrorReply();
    Q_INVOKABLE void close();

signals:
    void changed();

private:
    // Private: Qt 6.4 builds a QML singleton with a public default constructor
    // itself instead of asking create(), which would give QML a second instance.
    explicit Alerts(QObject *parent = nullptr);

    void openWith(Kind kind, const QString &text);

    bool m_open = false;
    QString m_text;
    Kind m_kind = Warning;
};
