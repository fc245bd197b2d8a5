#include "ui/chat/chat_message_text.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QRegularExpression>

namespace {

// Optionally http, https or ftp; 1 to 256 of [a-z0-9-@:%._+~#=]; a full stop;
// 1 to 6 lower-case letters or digits; optionally a path from a slash on.
const QRegularExpression &addressPattern()
{
    static const QRegularExpression pattern(
        QStringLiteral(R"((?:(?:https?|ftp)://)?[a-z0-9\-@:%._+~#=]{1,256}\.[a-z0-9]{1,6}(?:/\S*)?)"));
    return pattern;
}

// "@" at the start or after a space or line break, then letters, marks, digits,
// connector punctuation or join controls.
const QRegularExpression &mentionPattern()
{
    static const QRegularExpression pattern(
        QStringLiteral(R"((?<=^|[ \n])@[\p{L}\p{M}\p{Nd}\p{Pc}\x{200C}\x{200D}]+)"));
    return pattern;
}

QString escaped(const QString &text)
{
    QString html = text.toHtmlEscaped();
    html.replace(QLatin1Char('\n'), QStringLiteral("<br>"));
    return html;
}

QString anchor(const QString &href, const QString &shown, const char *colour)
{
    return QStringLiteral("<a href=\"%1\" style=\"color:%2; text-decoration:none\">%3</a>")
        .arg(href.toHtmlEscaped(), QLatin1String(colour), escaped(shown));
}

} // namespace

QString ChatMessageText::richText(const QString &plain, bool mentions)
{
    QString html = QStringLiteral("<span style=\"white-space:pre-wrap\">");
    qsizetype at = 0;
    while (at < plain.size()) {
        const QRegularExpressionMatch address = addressPattern().match(plain, at);
        const QRegularExpressionMatch mention =
            mentions ? mentionPattern().match(plain, at) : QRegularExpressionMatch();
        const bool takeMention =
            mention.hasMatch() && (!address.hasMatch() || mention.capturedStart() <= address.capturedStart());
        const QRegularExpressionMatch &next = takeMention ? mention : address;
        if (!next.hasMatch())
            break;
        html += escaped(plain.mid(at, next.capturedStart() - at));
        const QString word = next.captured();
        html += takeMention ? anchor(QLatin1String(mentionScheme) + word.mid(1), word, mentionColour)
                            : anchor(word, word, addressColour);
        at = next.capturedEnd();
    }
    html += escaped(plain.mid(at));
    return html + QStringLiteral("</span>");
}

bool ChatMessageText::isMention(const QString &link)
{
    return link.startsWith(QLatin1String(mentionScheme));
}

void ChatMessageText::copy(const QString &plain)
{
    QGuiApplication::clipboard()->setText(plain);
}
