#pragma once

#include "core/configuration.h"
#include "lan/netbird_cli_service.h"
#include "peers/fake_daemon.h"
#include "peers/wait_until.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <unistd.h>

// A private asset directory with small stand-ins for the two programs, a
// private application-support folder and a driver pointed at a fake daemon,
// with short polls so that failures end quickly.
class LanFixture {
public:
    static inline const QByteArray vpnClientBytes = "#!/bin/sh\n# test stand-in for the VPN client\n";
    static inline const QByteArray daemonBytes = "#!/bin/sh\n# test stand-in for the helper daemon\n";
    static inline const QString managementUrl = QStringLiteral("https://netbird.test:33073");

    LanFixture()
    {
        // write() creates no folders, so the path has to exist before the two programs are
        // written.
        QDir().mkpath(m_assets.filePath(QStringLiteral("bin/linux")));
        write(m_assets.filePath(QStringLiteral("bin/linux/netbird")), vpnClientBytes);
        write(m_assets.filePath(QStringLiteral("bin/linux/quorvane-daemon")), daemonBytes);
        // The configuration is a singleton: each new fixture replaces what was loaded before, so a
        // test with values of its own loads them after building its fixture.
        Configuration::instance().loadFromText(
            QStringLiteral("API_URL=http://127.0.0.1:9\nNETBIRD_URL=%1\n").arg(managementUrl));
    }

    NetbirdCliService::Options options(const QString &daemonAddress) const
    {
        NetbirdCliService::Options options;
        options.daemonAddress = daemonAddress;
        options.pkexecProgram = QStringLiteral("/bin/true");
        // Three polls 50 ms apart make a daemon that never gets ready fail after roughly 150 ms.
        // Tests that start a real process raise both values.
        options.readinessPolls = 3;
        options.pollInterval = std::chrono::milliseconds(50);
        options.assetDirectory = m_assets.path();
        options.applicationSupportDirectory = m_support.path();
        // Fake daemon and files belong to the user running the tests, so both ownership checks
        // expect that user; a test of a foreign owner overrides the field.
        options.daemonOwner = ::getuid();
        options.programOwner = ::getuid();
        options.recoveryDelay = std::chrono::milliseconds(50);
        return options;
    }

    QString support(const QString &relative = {}) const
    {
        return relative.isEmpty() ? m_support.path() : m_support.filePath(relative);
    }
    QString asset(const QString &relative) const { return m_assets.filePath(relative); }

    static void write(const QString &path, const QByteArray &bytes)
    {
        // Existing content is truncated and a symbolic link is followed to its target. A file that
        // cannot be opened is passed over without an error.
        QFile file(path);
        if (file.open(QIODevice::WriteOnly))
            file.write(bytes);
    }

    static QByteArray read(const QString &path)
    {
        // A missing file reads as empty, which lets a test poll a file that another process has
        // yet to write.
        QFile file(path);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

private:
    QTemporaryDir m_assets;
    QTemporaryDir m_support;
};

// The states a driver published, in order.
class StateRecorder {
public:
    explicit StateRecorder(NetbirdCliService &driver)
    {
        // The driver is also the context object, so a state emitted on its own thread is noted
        // before the emission returns, and short-lived states are not lost between two polls.
        QObject::connect(&driver, &NetbirdCliService::stateChanged, &driver,
                         [this](LanConnectionState state) { states.append(state); });
        QObject::connect(&driver, &NetbirdCliService::peersChanged, &driver,
                         [this](const QList<NetbirdPeerInfo> &) { ++peerPublications; });
    }

    QList<LanConnectionState> states;
    // Counts publications even when the state stays the same, which tells a test how many status
    // reports the driver has worked through.
    int peerPublications = 0;
};
