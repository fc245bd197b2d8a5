/*
 * Runs a PulseAudio daemon as a child process, with its socket and home in a temporary folder, and
 * controls it by running pactl once per order. start() finds both programs, launches the daemon
 * and repeats a harmless query until it is answered. Since pactl's path is found there,
 * loadNullSource() works only after start(). Failures of either program end up in the one error
 * text.
 */
#include "peers/private_pulse_audio.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QStandardPaths>
#include <QThread>

namespace {

// This limit is checked only between attempts, so an attempt begun just before it can add its own
// 10 s.
constexpr int startTimeoutMs = 15000;
constexpr int pactlTimeoutMs = 10000;

} // namespace

PrivatePulseAudio::PrivatePulseAudio()
{
    m_server.setProcessChannelMode(QProcess::ForwardedErrorChannel);
}

PrivatePulseAudio::~PrivatePulseAudio()
{
    // Covers a server that was never started or has already ended.
    if (m_server.state() == QProcess::NotRunning)
        return;
    m_server.terminate();
    if (!m_server.waitForFinished(3000))
        m_server.kill();
    m_server.waitForFinished(3000);
}

QString PrivatePulseAudio::serverAddress() const
{
    return QStringLiteral("unix:") + m_folder.filePath(QStringLiteral("native"));
}

bool PrivatePulseAudio::start()
{
    const QString pulseaudio = QStandardPaths::findExecutable(QStringLiteral("pulseaudio"));
    m_pactl = QStandardPaths::findExecutable(QStringLiteral("pactl"));
    if (pulseaudio.isEmpty() || m_pactl.isEmpty()) {
        m_error = QStringLiteral("pulseaudio or pactl is not installed");
        return false;
    }
    if (!m_folder.isValid()) {
        m_error = QStringLiteral("no private folder for pulseaudio: ") + m_folder.errorString();
        return false;
    }
    // Its own home and runtime folder: it neither meets nor disturbs a server of the desktop.
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    const QString runtime = m_folder.filePath(QStringLiteral("runtime"));
    QDir().mkpath(runtime);
    // A runtime folder is meant for its owner alone, whatever the umask gave it.
    QFile::setPermissions(runtime, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    environment.insert(QStringLiteral("HOME"), m_folder.path());
    environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtime);
    environment.insert(QStringLiteral("XDG_CONFIG_HOME"), m_folder.filePath(QStringLiteral("config")));
    // An inherited value would name some other server.
    environment.remove(QStringLiteral("PULSE_SERVER"));
    m_server.setProcessEnvironment(environment);
    // Without daemonizing, the server stays this QProcess's child, so its state can be watched and
    // terminate() reaches it. -n skips the default startup script, which leaves the socket module
    // as the only one loaded, and the idle time of -1 keeps the server alive while no client is
    // connected.
    m_server.start(pulseaudio, {QStringLiteral("-n"), QStringLiteral("--daemonize=no"),
                                QStringLiteral("--exit-idle-time=-1"), QStringLiteral("--use-pid-file=no"),
                                QStringLiteral("--log-target=stderr"), QStringLiteral("--log-level=error"),
                                QStringLiteral("-L"),
                                QStringLiteral("module-native-protocol-unix auth-anonymous=1 socket=") +
                                    m_folder.filePath(QStringLiteral("native"))});
    if (!m_server.waitForStarted()) {
        m_error = QStringLiteral("pulseaudio did not start: ") + m_server.errorString();
        return false;
    }
    const QDeadlineTimer deadline(startTimeoutMs);
    while (!deadline.hasExpired() && m_server.state() == QProcess::Running) {
        // Attempts made before the socket answers fail and leave their text in m_error, so that
        // text means something only after start() returned false.
        if (pactl({QStringLiteral("info")}))
            return true;
        QThread::msleep(100);
    }
    // If the time ran out with the server still running, m_error keeps the last pactl failure.
    if (m_server.state() != QProcess::Running)
        m_error = QStringLiteral("pulseaudio ended at start with status %1").arg(m_server.exitCode());
    return false;
}

bool PrivatePulseAudio::loadNullSource(const QString &name, const QString &description)
{
    // No shell is involved, so the quotes reach the module's own argument parser and hold a
    // description with spaces together. The source name goes without quotes.
    return pactl({QStringLiteral("load-module"), QStringLiteral("module-null-source"),
                  QStringLiteral("source_name=") + name,
                  QStringLiteral("description=\"%1\"").arg(description)});
}

bool PrivatePulseAudio::pactl(const QStringList &arguments)
{
    QProcess process;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // Set for this child alone; the test's own environment is not changed.
    environment.insert(QStringLiteral("PULSE_SERVER"), serverAddress());
    environment.insert(QStringLiteral("HOME"), m_folder.path());
    process.setProcessEnvironment(environment);
    // With both streams merged, readAll() below has the message whichever one pactl wrote it to.
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.start(m_pactl, arguments);
    if (!process.waitForFinished(pactlTimeoutMs)) {
        process.kill();
        process.waitForFinished();
        m_error = QStringLiteral("pactl %1 did not end").arg(arguments.join(u' '));
        return false;
    }
    // The exit code has no meaning after a crash, hence the check of the exit status before it.
    if (process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0)
        return true;
    m_error =
        QStringLiteral("pactl %1: %2").arg(arguments.join(u' '), QString::fromLocal8Bit(process.readAll()));
    return false;
}
