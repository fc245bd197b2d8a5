#pragma once

#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>

// The shared message text of direct and match-chat bubbles: the plain message
// turned into the rich text the bubble draws (words that begin with "http://",
// "https://" or "www." as links whose target is the text they show, and in
// match chats mentions as links of the "mention:" scheme that open nothing),
// and the whole text copied to the clipboard.
class ChatMessageText : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON

public:
    // The links' colours.
    static constexpr const char *addressColour = "#A991FF";
    static constexpr const char *mentionColour = "#69F0AE";
    static constexpr const char *mentionScheme = "mention:";

    using QObject::QObject;

    // Every character of `plain` is escaped; line breaks and runs of spaces stay.
    Q_INVOKABLE static QString richText(const QString &plain, bool mentions);
    // True for a link that richText made for a mention.
    Q_INVOKABLE static bool isMention(const QString &link);
    // Writes the text to the system clipboard as plain text.
    Q_INVOKABLE static void copy(const QString &plain);
};
