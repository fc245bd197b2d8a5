#include "updater/native/helper_child_process.h"

#include "updater/native/relaunch_hand_over.h"

#include <QFile>
#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

// Whether that process still runs; a child of this helper that has ended is
// reaped.
bool HelperChildProcess::alive(qint64 processId)
{
    if (processId <= 0)
        return false;
    int status = 0;
    const pid_t child = ::waitpid(pid_t(processId), &status, WNOHANG);
    if (child != -1)
        return child == 0;
    return ::kill(pid_t(processId), 0) == 0 || errno == EPERM;
}

// The exit status of a child of this helper once it has ended (-1 when a
// signal ended it); none while it runs.
std::optional<int> HelperChildProcess::exitStatus(qint64 processId)
{
    int status = 0;
    const pid_t child = ::waitpid(pid_t(processId), &status, WNOHANG);
    if (child == 0)
        return std::nullopt;
    return child > 0 && WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// Starts a program in a session of its own, without a terminal, as a child
// of this process, with this environment and the relaunch token when there
// is one; 0 when it cannot be started.
qint64 HelperChildProcess::spawn(const QString &program, const QStringList &arguments, const QString &folder,
                                 const QString &token)
{
    const QByteArray tokenPrefix = RelaunchHandOver::tokenVariable() + '=';
    std::vector<QByteArray> variables;
    for (char **entry = environ; *entry; ++entry) {
        if (!QByteArray(*entry).startsWith(tokenPrefix))
            variables.emplace_back(*entry);
    }
    if (!token.isEmpty())
        variables.push_back(tokenPrefix + token.toUtf8());
    std::vector<char *> environment;
    for (QByteArray &variable : variables)
        environment.push_back(variable.data());
    environment.push_back(nullptr);
    std::vector<QByteArray> words{QFile::encodeName(program)};
    for (const QString &argument : arguments)
        words.push_back(QFile::encodeName(argument));
    std::vector<char *> pointers;
    for (QByteArray &word : words)
        pointers.push_back(word.data());
    pointers.push_back(nullptr);
    const QByteArray directory = QFile::encodeName(folder);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_adddup2(&actions, 1, 2);
    posix_spawn_file_actions_addchdir_np(&actions, directory.constData());
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSID);
    pid_t child = 0;
    const int error =
        ::posix_spawn(&child, pointers.front(), &actions, &attributes, pointers.data(), environment.data());
    posix_spawnattr_destroy(&attributes);
    posix_spawn_file_actions_destroy(&actions);
    return error == 0 ? child : 0;
}
