#include "core/link_arguments.h"

#include <charconv>
#include <cstring>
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

// The link waiting in the pipe `descriptor` names; only a pipe is read, so a
// stray number never blocks the start on a terminal or a file.
QString takeFromPipe(std::string_view descriptor)
{
    int number = -1;
    const auto [end, error] =
        std::from_chars(descriptor.data(), descriptor.data() + descriptor.size(), number);
    struct stat status {};
    if (error != std::errc() || end != descriptor.data() + descriptor.size() || number < 0 ||
        ::fstat(number, &status) != 0 || !S_ISFIFO(status.st_mode))
        return {};
    QByteArray link(LinkArguments::maxLinkBytes, Qt::Uninitialized);
    qsizetype taken = 0;
    while (taken < link.size()) {
        const ssize_t read = ::read(number, link.data() + taken, size_t(link.size() - taken));
        if (read <= 0)
            break;
        taken += read;
    }
    ::close(number);
    const QString value = QString::fromLocal8Bit(link.constData(), taken);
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
