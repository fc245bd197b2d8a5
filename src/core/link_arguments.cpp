#include "core/link_arguments.h"

namespace {

const QString openFlag = QStringLiteral("--open");
const QString linkScheme = QStringLiteral("quorvane");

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
