/*
 * Shortens texts for display: cut does the work, and the map functions apply it to chosen keys.
 */
#include "models/shown_text.h"

QString ShownText::cut(const QString &text, qsizetype limit)
{
    if (text.size() <= limit)
        return text;
    // One place is kept for the ellipsis: at limit 300, a text of 301 keeps 299. If the 299th
    // opens a surrogate pair, 298 stay.
    qsizetype end = limit - 1;
    if (end > 0 && text.at(end - 1).isHighSurrogate())
        --end;
    return text.left(end) + QChar(0x2026);
}

QVariantMap ShownText::cutFields(QVariantMap map, const QStringList &keys, qsizetype limit)
{
    for (const QString &key : keys) {
        // The type check keeps numbers and other values from being turned into text by toString.
        const auto found = map.find(key);
        if (found != map.end() && found->typeId() == QMetaType::QString)
            *found = cut(found->toString(), limit);
    }
    return map;
}

QVariantMap ShownText::userFields(QVariantMap user)
{
    return cutFields(std::move(user), {QStringLiteral("name"), QStringLiteral("username")});
}
