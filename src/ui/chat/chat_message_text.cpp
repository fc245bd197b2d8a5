#include "ui/chat/chat_message_text.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QRegularExpression>

namespace {

// A word that begins with "http://", "https://" or "www." (in any case), at
// the start of the text, after white space or after an opening bracket or quote.
const QRegularExpression &addressPattern()
{
    static const QRegularExpression pattern(QStringLiteral(R"((?<=^|[\s(\[<"'])(?:https?://|www\.)\S+)"),
                                            QRegularExpression::CaseInsensitiveOption);
    return pattern;
}

// "www." or the scheme is followed by a host, not by punctuation.
bool hostFollows(const QString &address)
{
    static const QRegularExpression start(QStringLiteral(R"(^(?:https?://|www\.)[\p{L}\p{N}])"),
                                          QRegularExpression::CaseInsensitiveOption);
    return start.match(address).hasMatch();
}

// The address without the punctuation that ends the sentence around it, and
// without a closing bracket that no bracket inside the address opens.
QString addressOf(const QString &word)
{
    static const QString endings = QStringLiteral(".,;:!?'\"");
    QString address = word;
    while (!address.isEmpty()) {
        const QChar last = address.back();
        const bool unopened = (last == u')' && address.count(u')') > address.count(u'(')) ||
                              (last == u']' && address.count(u']') > address.count(u'['));
        if (!endings.contains(last) && !unopened)
            break;
        address.chop(1);
    }
    return address;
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
        if (takeMention) {
            html += anchor(QLatin1String(mentionScheme) + word.mid(1), word, mentionColour);
            at = next.capturedEnd();
            continue;
        }
        const QString link = addressOf(word);
        if (!hostFollows(link)) {
            html += escaped(word);
            at = next.capturedEnd();
            continue;
        }
        html += anchor(link, link, addressColour);
        at = next.capturedStart() + link.size();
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
