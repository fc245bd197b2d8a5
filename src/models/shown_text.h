#pragma once

#include <QString>
#include <QStringList>
#include <QVariantMap>

// What the window shows of a text that another person chose and that it draws
// on one or a few lines (a name, a user name, a match's title or description,
// a game's name, a notification's title): at most `lineLimit` characters, so
// that laying it out costs the same whether he chose ten characters or a
// million. Every text the client itself lets a person write there is shorter.
class ShownText {
public:
    static constexpr qsizetype lineLimit = 300;

    // The text as it is when it has at most `limit` characters; otherwise its
    // start followed by an ellipsis, `limit` characters in all, never ending
    // inside a surrogate pair.
    static QString cut(const QString &text, qsizetype limit = lineLimit);
    // The map with the texts under `keys` cut to `limit`; other values as they are.
    static QVariantMap cutFields(QVariantMap map, const QStringList &keys, qsizetype limit = lineLimit);
    // A user's map ("name", "username", ...) as a view shows it.
    static QVariantMap userFields(QVariantMap user);
};
