/*
 * Colours mentions one text block at a time: highlightBlock runs the shared pattern over the block
 * and formats a match only when its captured name is among m_usernames. New names or a new colour
 * run the whole document through it again, while attaching a document leaves that to
 * QSyntaxHighlighter, which schedules its own pass.
 */
#include "ui/chat/mention_highlighter.h"

#include <QRegularExpression>
#include <QTextCharFormat>

namespace {

// The mention rule of the match-chat bubbles, within one line of the field.
const QRegularExpression &mentionPattern()
{
    // The lookbehind keeps the space out of the match, so formatting starts at "@": "hi @bob!"
    // matches at 3 with length 4.
    static const QRegularExpression pattern(
        QStringLiteral(R"((?<=^| )@([\p{L}\p{M}\p{Nd}\p{Pc}\x{200C}\x{200D}]+))"));
    return pattern;
}

} // namespace

MentionHighlighter::MentionHighlighter(QObject *parent)
    : QSyntaxHighlighter(parent)
{
}

void MentionHighlighter::setTextDocument(QQuickTextDocument *textDocument)
{
    if (m_textDocument == textDocument)
        return;
    m_textDocument = textDocument;
    setDocument(textDocument ? textDocument->textDocument() : nullptr);
    emit textDocumentChanged();
}

void MentionHighlighter::setUsernames(const QStringList &usernames)
{
    if (m_usernames == usernames)
        return;
    m_usernames = usernames;
    rehighlight();
    emit usernamesChanged();
}

void MentionHighlighter::setColour(const QColor &colour)
{
    if (m_colour == colour)
        return;
    m_colour = colour;
    rehighlight();
    emit colourChanged();
}

void MentionHighlighter::highlightBlock(const QString &text)
{
    QTextCharFormat mention;
    mention.setForeground(m_colour);
    for (auto match = mentionPattern().globalMatch(text); match.hasNext();) {
        const QRegularExpressionMatch found = match.next();
        // The whole captured word is compared, case included: with "bob" known, "@bobby" stays
        // plain.
        if (m_usernames.contains(found.captured(1)))
            setFormat(found.capturedStart(), found.capturedLength(), mention);
    }
}
