#include "core/link_arguments.h"

#include <cerrno>
#include <charconv>
#include <chrono>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <string_view>
#include <sys/stat.h>
#include <unistd.h>

namespace {

const QString openFlag = QStringLiteral("--open");
const QString linkScheme = QStringLiteral("quorvane");

// The bytes stay where the system reads the process's arguments from, so
// they are overwritten rather than dropped.
QString erased(char *text)
{
    const QString value = QString::fromLocal8Bit(text);
    std::memset(text, 0, std::strlen(text));
    return value;
}

// How long the start waits for the writer of a pipe to finish its link: the
// desktop entry's command and the launcher write it whole before they start
// the application, so only a stray writer is ever waited for.
constexpr std::chrono::milliseconds pipeDeadline{200};

// Reads the pipe until its writer closes it, the bound is filled or the
// deadline passes; the bytes taken, or none when the writer did not finish.
QByteArray readBefore(int descriptor, std::chrono::steady_clock::time_point deadline)
{
    QByteArray link(LinkArguments::maxLinkBytes, Qt::Uninitialized);
    qsizetype taken = 0;
    bool ended = false;
    while (!ended && taken < link.size()) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            deadline - std::chrono::steady_clock::now());
        pollfd waiting{descriptor, POLLIN, 0};
        if (left.count() <= 0 || ::poll(&waiting, 1, int(left.count())) <= 0)
            break;
        const ssize_t read = ::read(descriptor, link.data() + taken, size_t(link.size() - taken));
        if (read < 0 && errno != EAGAIN && errno != EINTR)
            break;
        ended = read == 0;
        taken += qMax<ssize_t>(read, 0);
    }
    const bool whole = ended || taken == link.size();
    QByteArray value = whole ? link.left(taken) : QByteArray();
    std::memset(link.data(), 0, size_t(link.size()));
    return value;
}

// The link waiting in the pipe `descriptor` names; only a pipe is read, so a
// stray number never blocks the start on a terminal or a file, and a writer
// that never closes holds it back no longer than the deadline.
QString takeFromPipe(std::string_view descriptor)
{
    int number = -1;
    const auto [end, error] =
        std::from_chars(descriptor.data(), descriptor.data() + descriptor.size(), number);
    struct stat status {};
    if (error != std::errc() || end != descriptor.data() + descriptor.size() || number < 0 ||
        ::fstat(number, &status) != 0 || !S_ISFIFO(status.st_mode))
        return {};
    const int flags = ::fcntl(number, F_GETFL);
    if (flags != -1)
        ::fcntl(number, F_SETFL, flags | O_NONBLOCK);
    QByteArray link = readBefore(number, std::chrono::steady_clock::now() + pipeDeadline);
    ::close(number);
    const QString value = QString::fromLocal8Bit(link);
    std::memset(link.data(), 0, size_t(link.size()));
    return value;
}

} // namespace

bool LinkArguments::isLink(QStringView argument)
{
    return argument.startsWith(openFlag + u'=') || argument.startsWith(linkScheme + u':') ||
           argument.startsWith(QLatin1String(descriptorFlag));
}

QStringList LinkArguments::without(const QStringList &arguments)
{
    QStringList kept;
    for (qsizetype index = 1; index < arguments.size(); ++index) {
        const QString &argument = arguments.at(index);
        if (argument == openFlag)
            ++index;
        else if (!isLink(argument))
            kept << argument;
    }
    return kept;
}

QString LinkArguments::takeOut(int &argc, char *argv[])
{
    const std::string_view open = "--open";
    const std::string_view scheme = "quorvane:";
    const std::string_view descriptor = descriptorFlag;
    QString handed;
    QString link;
    int kept = 1;
    for (int index = 1; index < argc; ++index) {
        const std::string_view argument = argv[index];
        if (argument == open) {
            erased(argv[index]);
            if (index + 1 < argc)
                link = erased(argv[++index]);
        } else if (argument.starts_with(open) && argument.substr(open.size()).starts_with('=')) {
            link = erased(argv[index]).mid(int(open.size()) + 1);
        } else if (argument.starts_with(scheme)) {
            link = erased(argv[index]);
        } else if (argument.starts_with(descriptor)) {
            handed = takeFromPipe(argument.substr(descriptor.size()));
            erased(argv[index]);
        } else {
            argv[kept++] = argv[index];
        }
    }
    for (int index = kept; index < argc; ++index)
        argv[index] = nullptr;
    argc = kept;
    return link.isEmpty() ? handed : link;
}

QByteArray LinkArguments::handOn(const QString &link)
{
    const QByteArray bytes = link.toLocal8Bit().left(maxLinkBytes);
    int ends[2];
    if (bytes.isEmpty() || ::pipe(ends) != 0)
        return {};
    // Far below a pipe's capacity, so the write never waits for a reader.
    const bool written = ::write(ends[1], bytes.constData(), size_t(bytes.size())) == bytes.size();
    ::close(ends[1]);
    if (!written) {
        ::close(ends[0]);
        return {};
    }
    return descriptorFlag + QByteArray::number(ends[0]);
}
