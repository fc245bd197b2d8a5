#include "ui/chat/chat_message_text.h"

#include <QClipboard>
#include <QFontMetricsF>
#include <QGuiApplication>
#include <QRegularExpression>

namespace {

// A word that begins with "http://", "https://" or "www." (in any case), at
// the start of the text, after white space or after an opening bracket or
// quote; in match chats also a mention: "@" at the start or after a space or
// line break, then letters, marks, digits, connector punctuation or join
// controls. One pattern finds both, so the text is read once from start to end.
const QRegularExpression &wordPattern(bool mentions)
{
    static const QString address = QStringLiteral(R"((?<=^|[\s(\[<"'])(?<address>(?:https?://|www\.)\S+))");
    static const QString mention =
        QStringLiteral(R"((?<=^|[ \n])(?<mention>@[\p{L}\p{M}\p{Nd}\p{Pc}\x{200C}\x{200D}]+))");
    static const QRegularExpression addresses(address, QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression both(address + u'|' + mention, QRegularExpression::CaseInsensitiveOption);
    return mentions ? both : addresses;
}

// "www." or the scheme is followed by a host, not by punctuation.
bool hostFollows(QStringView address)
{
    static const QRegularExpression start(QStringLiteral(R"(^(?:https?://|www\.)[\p{L}\p{N}])"),
                                          QRegularExpression::CaseInsensitiveOption);
    return start.match(address.left(9)).hasMatch();
}

// The address without the punctuation that ends the sentence around it, and
// without a closing bracket that no bracket inside the address opens.
QStringView addressOf(QStringView word)
{
    static const QString endings = QStringLiteral(".,;:!?'\"");
    qsizetype opened = word.count(u'(');
    qsizetype closed = word.count(u')');
    qsizetype openedSquare = word.count(u'[');
    qsizetype closedSquare = word.count(u']');
    qsizetype length = word.size();
    while (length > 0) {
        const QChar last = word.at(length - 1);
        if (last == u')' && closed > opened)
            --closed;
        else if (last == u']' && closedSquare > openedSquare)
            --closedSquare;
        else if (!endings.contains(last))
            break;
        --length;
    }
    return word.left(length);
}

void appendEscaped(QString &html, QStringView text)
{
    for (const QChar c : text) {
        switch (c.unicode()) {
        case u'<':
            html += QLatin1String("&lt;");
            break;
        case u'>':
            html += QLatin1String("&gt;");
            break;
        case u'&':
            html += QLatin1String("&amp;");
            break;
        case u'"':
            html += QLatin1String("&quot;");
            break;
        case u'\n':
            html += QLatin1String("<br>");
            break;
        default:
            html += c;
        }
    }
}

void appendAnchor(QString &html, const QString &href, QStringView shown, const char *colour)
{
    html += QStringLiteral("<a href=\"%1\" style=\"color:%2; text-decoration:none\">")
                .arg(href.toHtmlEscaped(), QLatin1String(colour));
    appendEscaped(html, shown);
    html += QLatin1String("</a>");
}

// Where a part of at most `limit` characters of `text` ends, looking back no
// further than the break window: for the shown part before a space; for a
// piece before a line break, else after a space; otherwise at the limit, moved
// back off a mark that belongs to the character before it, and never between
// the two halves of a surrogate pair.
qsizetype breakBefore(QStringView text, qsizetype limit, bool piece)
{
    const qsizetype earliest = limit - ChatMessageText::breakWindow;
    if (piece) {
        for (qsizetype at = limit; at > earliest; --at)
            if (text.at(at) == u'\n')
                return at;
        for (qsizetype at = limit - 1; at > earliest; --at)
            if (text.at(at).isSpace())
                return at + 1;
    } else {
        for (qsizetype at = limit; at > earliest; --at)
            if (text.at(at).isSpace())
                return at;
    }
    qsizetype at = limit;
    while (at > earliest && text.at(at).isMark())
        --at;
    if (at == earliest)
        at = limit;
    return text.at(at).isLowSurrogate() ? at - 1 : at;
}

} // namespace

bool ChatMessageText::isCut(const QString &plain)
{
    return plain.size() > shownLength;
}

QString ChatMessageText::shownPart(const QString &plain)
{
    if (!isCut(plain))
        return plain;
    return plain.left(breakBefore(plain, shownLength, false));
}

QString ChatMessageText::richText(const QString &plain, bool mentions)
{
    const QString shown = shownPart(plain);
    const bool wordRunsOn = shown.size() < plain.size() && !plain.at(shown.size()).isSpace();
    QString html = QStringLiteral("<span style=\"white-space:pre-wrap\">");
    html.reserve(shown.size() * 2);
    qsizetype at = 0;
    for (auto it = wordPattern(mentions).globalMatch(shown); it.hasNext();) {
        const QRegularExpressionMatch next = it.next();
        const bool cutOff = wordRunsOn && next.capturedEnd() == shown.size();
        const QStringView mention = next.capturedView(u"mention");
        const QStringView address = next.capturedView(u"address");
        const QStringView link = mention.isEmpty() ? addressOf(address) : mention;
        if (cutOff || (mention.isEmpty() && !hostFollows(link)))
            continue;
        appendEscaped(html, QStringView(shown).mid(at, next.capturedStart() - at));
        if (mention.isEmpty())
            appendAnchor(html, link.toString(), link, addressColour);
        else
            appendAnchor(html, QLatin1String(mentionScheme) + mention.mid(1).toString(), mention,
                         mentionColour);
        at = next.capturedStart() + link.size();
    }
    appendEscaped(html, QStringView(shown).mid(at));
    return html + QStringLiteral("</span>");
}

qreal ChatMessageText::naturalWidth(const QString &plain, const QFont &font)
{
    const QFontMetricsF metrics(font);
    qreal widest = 0;
    for (const QStringView line : QStringView(shownPart(plain)).split(u'\n'))
        widest = std::max(widest, metrics.horizontalAdvance(line.toString()));
    return widest;
}

QStringList ChatMessageText::pieces(const QString &plain)
{
    QStringList pieces;
    QStringView rest(plain);
    while (rest.size() > pieceLength) {
        const qsizetype end = breakBefore(rest, pieceLength, true);
        pieces << rest.left(end).toString();
        rest = rest.mid(end < rest.size() && rest.at(end) == u'\n' ? end + 1 : end);
    }
    if (!rest.isEmpty() || pieces.isEmpty())
        pieces << rest.toString();
    return pieces;
}

bool ChatMessageText::isMention(const QString &link)
{
    return link.startsWith(QLatin1String(mentionScheme));
}

void ChatMessageText::copy(const QString &plain)
{
    QGuiApplication::clipboard()->setText(plain);
}
