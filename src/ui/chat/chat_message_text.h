#pragma once

#include <QFont>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QtQml/qqmlregistration.h>

// The shared message text of direct and match-chat bubbles: the plain message
// turned into the rich text the bubble draws (words that begin with "http://",
// "https://" or "www." as links whose target is the text they show, and in
// match chats mentions as links of the "mention:" scheme that open nothing),
// and the whole text copied to the clipboard.
//
// A bubble costs the same whatever the message: it draws at most the first
// `shownLength` characters, and a longer message opens whole in a plain-text
// view made of pieces that its list lays out only while they show.
class ChatMessageText : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON

public:
    // The links' colours.
    static constexpr const char *addressColour = "#A991FF";
    static constexpr const char *mentionColour = "#69F0AE";
    static constexpr const char *mentionScheme = "mention:";
    // Six lines of the bubble in a window up to about 1,600 pixels wide.
    static constexpr qsizetype shownLength = 1000;
    // How far back from the end of the shown part or a piece a break is looked for.
    static constexpr qsizetype breakWindow = 200;
    static constexpr qsizetype pieceLength = 2000;

    using QObject::QObject;

    // True when the bubble shows only the start of the message.
    Q_INVOKABLE static bool isCut(const QString &plain);
    // What the bubble shows of the message: all of it, or its start up to
    // `shownLength` characters, ending before a space near there when there is
    // one, and never inside a character made of two code units.
    Q_INVOKABLE static QString shownPart(const QString &plain);
    // The rich text of the shown part. Every character is escaped; line breaks
    // and runs of spaces stay; a word that runs on past the cut is no link.
    Q_INVOKABLE static QString richText(const QString &plain, bool mentions);
    // The width of the shown part's longest line in that font: what the bubble
    // needs before it wraps, measured without laying the rich text out again.
    Q_INVOKABLE static qreal naturalWidth(const QString &plain, const QFont &font);
    // The whole message in pieces of at most `pieceLength` characters, each
    // ending at a line break when one lies near its end (the break itself left
    // out: the next piece begins the next line), otherwise after a space, and
    // never inside a character made of two code units.
    Q_INVOKABLE static QStringList pieces(const QString &plain);
    // True for a link that richText made for a mention.
    Q_INVOKABLE static bool isMention(const QString &link);
    // Writes the text to the system clipboard as plain text.
    Q_INVOKABLE static void copy(const QString &plain);
};
