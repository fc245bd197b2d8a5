#pragma once

#include <QProcess>
#include <QString>
#include <QTemporaryDir>
#include <QVariantMap>

// dunst, a notification server of Linux desktops, on the session bus of the
// test run, drawing on an Xvfb display of its own. It keeps every notification
// on screen until it is closed, and then in its history.
class DunstServer {
public:
    // Whether dunst draws markup in a body, and so advertises "body-markup".
    enum class Markup { full, none };

    static bool isInstalled();

    explicit DunstServer(Markup markup = Markup::full);
    ~DunstServer();

    // Starts dunst (and the display, once) and waits until it owns the service.
    bool start();
    // Ends dunst as a crash would and waits until the service has no owner.
    bool kill();
    // The unique bus name of the running dunst.
    QString busName() const { return m_busName; }

    // How many notifications dunst shows now (`dunstctl count displayed`).
    int displayedCount() const;
    // Closes every notification on screen (`dunstctl close-all`).
    void closeAll() const;
    // The notifications dunst has closed, newest first (`dunstctl history`),
    // each key with its plain value ("summary", "body", "message", "icon_path", ...).
    QList<QVariantMap> history() const;
    // What dunst, its display and the notification service are doing now,
    // for the message of a check that found no notification.
    QString describe() const;
    // Raises a notification as another program does (`notify-send`); its id.
    uint notifyAsAnotherProgram(const QString &summary, const QString &body) const;

private:
    bool startDisplay();
    QByteArray run(const QString &program, const QStringList &arguments) const;

    Markup m_markup;
    QTemporaryDir m_dir;
    QProcess m_display;
    QProcess m_dunst;
    QString m_displayName;
    QString m_busName;
};
