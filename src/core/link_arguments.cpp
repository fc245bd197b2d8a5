#include "core/link_arguments.h"

#include <cstdlib>
#include <cstring>
#include <string_view>

namespace {

const QString openFlag = QStringLiteral("--open");
const QString linkScheme = QStringLiteral("quorvane");

// The bytes stay where the system reads the process's arguments and
// environment from, so they are overwritten rather than dropped.
QString erased(char *text)
{
    const QString value = QString::fromLocal8Bit(text);
    std::memset(text, 0, std::strlen(text));
    return value;
}

QString takeFromEnvironment()
{
    char *value = std::getenv(LinkArguments::environmentName);
    if (!value)
        return {};
    const QString link = erased(value);
    ::unsetenv(LinkArguments::environmentName);
    return link;
}

} // namespace

bool LinkArguments::isLink(QStringView argument)
{
    return argument.startsWith(openFlag + u'=') || argument.startsWith(linkScheme + u':');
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
    QString link = takeFromEnvironment();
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
        } else {
            argv[kept++] = argv[index];
        }
    }
    for (int index = kept; index < argc; ++index)
        argv[index] = nullptr;
    argc = kept;
    return link;
}

void LinkArguments::handOn(const QString &link)
{
    if (!link.isEmpty())
        ::setenv(environmentName, link.toLocal8Bit().constData(), 1);
}
