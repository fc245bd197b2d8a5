#pragma once

#include <QProcess>
#include <QString>
#include <QTemporaryDir>

// A PulseAudio server of the test's own, for as long as this object lives: a
// private folder, a unix socket in it that takes anonymous clients, and no
// devices until the test plugs some in. Clients reach it through PULSE_SERVER.
class PrivatePulseAudio {
public:
    PrivatePulseAudio();
    ~PrivatePulseAudio();
    PrivatePulseAudio(const PrivatePulseAudio &) = delete;
    PrivatePulseAudio &operator=(const PrivatePulseAudio &) = delete;

    // Starts pulseaudio and waits until pactl reaches it; false with
    // errorText() set when it cannot start.
    bool start();
    QString errorText() const { return m_error; }
    // "unix:<socket>", the value for PULSE_SERVER.
    QString serverAddress() const;

    // Plugs in a silent microphone (module-null-source) with that source name
    // and description, as `pactl load-module` does.
    bool loadNullSource(const QString &name, const QString &description);

private:
    // Runs pactl against this server; true when it ends with status 0.
    bool pactl(const QStringList &arguments);

    QTemporaryDir m_folder;
    QProcess m_server;
    QString m_pactl;
    QString m_error;
};
