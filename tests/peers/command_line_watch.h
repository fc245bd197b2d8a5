#pragma once

#include <QByteArray>
#include <QElapsedTimer>
#include <QList>

#include <csignal>
#include <fcntl.h>
#include <functional>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char **environ;

// A program started with posix_spawn, which returns once the program is
// executed, and its /proc/<pid>/cmdline read back as often as a tight loop
// can: what every local user could see of its arguments. Each reading also
// notes which executable the process runs and whether it has loaded a Qt
// platform plugin (which a Qt application does while it makes its
// QGuiApplication).
class CommandLineWatch {
public:
    explicit CommandLineWatch(QList<QByteArray> words)
        : m_words(std::move(words))
    {
    }
    CommandLineWatch(const CommandLineWatch &) = delete;
    CommandLineWatch &operator=(const CommandLineWatch &) = delete;
    ~CommandLineWatch() { stop(); }

    bool start()
    {
        std::vector<char *> argv;
        for (QByteArray &word : m_words)
            argv.push_back(word.data());
        argv.push_back(nullptr);
        return ::posix_spawn(&m_pid, argv.front(), nullptr, nullptr, argv.data(), environ) == 0;
    }

    struct Reading {
        QByteArray commandLine;
        QByteArray environment;
        QByteArray executable;
        bool platformLoaded = false;
    };

    // Reads the process until `needle` shows in its command line or its
    // environment or `forMs`
    // has passed (at least once); `counts` picks the readings that matter.
    // The last command line read stays in shown().
    bool watchFor(
        const QByteArray &needle, int forMs,
        const std::function<bool(const Reading &)> &counts = [](const Reading &) { return true; })
    {
        QElapsedTimer clock;
        clock.start();
        do {
            const Reading reading = read();
            if (counts(reading) &&
                (reading.commandLine.contains(needle) || reading.environment.contains(needle)))
                return true;
        } while (clock.elapsed() < forMs);
        return false;
    }

    QByteArray shown() const { return QByteArray(m_shown).replace('\0', ' '); }

    void stop()
    {
        if (m_pid <= 0)
            return;
        ::kill(m_pid, SIGTERM);
        ::waitpid(m_pid, nullptr, 0);
        m_pid = -1;
    }

private:
    QByteArray procFile(const char *name) const
    {
        const QByteArray path = "/proc/" + QByteArray::number(m_pid) + '/' + name;
        const int file = ::open(path.constData(), O_RDONLY);
        if (file < 0)
            return {};
        QByteArray text;
        char buffer[4096];
        for (ssize_t count; (count = ::read(file, buffer, sizeof buffer)) > 0;)
            text.append(buffer, count);
        ::close(file);
        return text;
    }

    QByteArray executable() const
    {
        char target[4096];
        const QByteArray link = "/proc/" + QByteArray::number(m_pid) + "/exe";
        const ssize_t length = ::readlink(link.constData(), target, sizeof target);
        return length > 0 ? QByteArray(target, length) : QByteArray();
    }

    // A program that executes another between two of the files read would
    // pair one program's arguments with the other's executable: such a
    // reading is taken again. The plugin is looked for before the arguments
    // are read, so a reading that says it was loaded shows the arguments as
    // they were after the load, never before.
    Reading read()
    {
        Reading reading;
        QByteArray before;
        do {
            before = executable();
            reading.platformLoaded = procFile("maps").contains("/platforms/libq");
            reading.commandLine = procFile("cmdline");
            reading.environment = procFile("environ");
            reading.executable = executable();
        } while (reading.executable != before);
        if (!reading.commandLine.isEmpty())
            m_shown = reading.commandLine;
        return reading;
    }

    QList<QByteArray> m_words;
    pid_t m_pid = -1;
    QByteArray m_shown;
};
