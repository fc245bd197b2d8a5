#pragma once

#include <QDBusConnection>
#include <QDBusContext>
#include <QDBusVariant>
#include <QObject>
#include <QVariant>

// A stand-in for the desktop portal's Settings interface, on a connection of its
// own to the session bus under the portal's name. It answers Read for the
// appearance colour scheme with the value it holds and announces changes with
// SettingChanged, as the portal does.
class PortalSettingsPeer : public QObject, protected QDBusContext {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.portal.Settings")

public:
    // `nested`: Read wraps the value in a second variant, as older portals do.
    explicit PortalSettingsPeer(QVariant colorScheme, bool nested = true);
    ~PortalSettingsPeer() override;

    // Takes the portal's name and path on the bus; false when that fails.
    bool publish();
    // Holds the new value and signals it.
    void change(QVariant colorScheme);
    // Signals a setting other than the colour scheme.
    void signalOther(const QString &group, const QString &key, QVariant value);

public slots:
    QDBusVariant Read(const QString &group, const QString &key);

signals:
    void SettingChanged(const QString &group, const QString &key, const QDBusVariant &value);

private:
    QString m_connectionName;
    QDBusConnection m_bus;
    QVariant m_colorScheme;
    bool m_nested;
};
