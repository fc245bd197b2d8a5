#pragma once

#include <QCoroTask>
#include <QDBusConnection>
#include <QObject>

#include <optional>

class QDBusVariant;

// Whether the desktop is dark. The desktop portal's appearance setting decides
// ("color-scheme" of "org.freedesktop.appearance": 1 dark, 2 light); while the
// portal has not answered, when it is missing and when it prefers nothing, the
// application palette decides (a dark window colour means a dark desktop).
class DesktopColorScheme : public QObject {
    Q_OBJECT
    Q_PROPERTY(bool dark READ isDark NOTIFY changed)

public:
    explicit DesktopColorScheme(QDBusConnection bus = QDBusConnection::sessionBus(),
                                QObject *parent = nullptr);

    // Follows the portal's setting changes and asks for the current value,
    // without waiting for the answer. A second call has no effect.
    void start();
    // Asks the portal for the current value; completes once its answer (or its
    // absence) has been taken in.
    QCoro::Task<> refresh();

    bool isDark() const;

signals:
    // isDark() gives another answer than before.
    void changed();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private slots:
    void onSettingChanged(const QString &group, const QString &key, const QDBusVariant &value);

private:
    enum class Preference : uint { none = 0, dark = 1, light = 2 };

    static Preference preferenceOf(const QVariant &value);
    void adopt(Preference preference);
    void publish();

    QDBusConnection m_bus;
    Preference m_preference = Preference::none;
    bool m_published = false;
    bool m_started = false;
    // Counts the portal's change signals, so that a read answered after a change
    // cannot bring back the older value.
    quint64 m_signalledChanges = 0;
    std::optional<QCoro::Task<>> m_firstRead;
};
