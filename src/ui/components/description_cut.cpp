/*
 * Measures wrapped text and builds its collapsed and expanded forms. Both forms first ask
 * overflows(), and without an overflow both are the plain escaped text with no link. Nothing is
 * cached: each read lays the text out again from the current inputs, and the setters signal when
 * one of these changes.
 */
#include "ui/components/description_cut.h"

#include <QTextLayout>

namespace {

const QString ellipsis = QStringLiteral("… ");

QString anchor(const QString &label)
{
    return QStringLiteral("<a href=\"toggle\">") + label.toHtmlEscaped() + QStringLiteral("</a>");
}

QString escapedWithBreaks(const QString &text)
{
    // Escaping comes first, or the inserted break tags would be escaped too.
    return text.toHtmlEscaped().replace(u'\n', QStringLiteral("<br>"));
}

} // namespace

int DescriptionCut::lineCount(const QString &text, const QFont &font, double width)
{
    // Before a width is set, text counts as one line.
    if (text.isEmpty() || width <= 0)
        return text.isEmpty() ? 0 : 1;
    int lines = 0;
    // Each paragraph of the text wraps by itself, as the view draws it.
    for (const QString &paragraph : text.split(u'\n')) {
        QTextLayout layout(paragraph, font);
        QTextOption option;
        option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
        layout.setTextOption(option);
        layout.beginLayout();
        int paragraphLines = 0;
        for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
            line.setLineWidth(width);
            ++paragraphLines;
        }
        layout.endLayout();
        // A blank paragraph still takes a line: "a", a blank and "b" make three.
        lines += qMax(1, paragraphLines);
    }
    return lines;
}

QString DescriptionCut::cut(const QString &text, const QString &tail, const QFont &font, double width,
                            int maxLines)
{
    if (lineCount(text, font, width) <= maxLines)
        return text;
    qsizetype fits = 0;
    qsizetype tooLong = text.size();
    // Halves the gap between a length taken to fit and one that does not. For 100 characters it
    // tries 50, then 75 if that fits or 25 if not, until the two are neighbours. Length 0 is never
    // measured, so the result is empty when not even one character fits beside the tail.
    while (tooLong - fits > 1) {
        const qsizetype middle = (fits + tooLong) / 2;
        if (lineCount(text.left(middle).trimmed() + tail, font, width) <= maxLines)
            fits = middle;
        else
            tooLong = middle;
    }
    return text.left(fits).trimmed();
}

void DescriptionCut::setText(const QString &text)
{
    if (m_text == text)
        return;
    m_text = text;
    emit inputChanged();
}

void DescriptionCut::setFont(const QFont &font)
{
    if (m_font == font)
        return;
    m_font = font;
    emit inputChanged();
}

void DescriptionCut::setWidth(double width)
{
    if (qFuzzyCompare(m_width, width))
        return;
    m_width = width;
    emit inputChanged();
}

void DescriptionCut::setMaxLines(int maxLines)
{
    if (m_maxLines == maxLines)
        return;
    m_maxLines = maxLines;
    emit inputChanged();
}

void DescriptionCut::setMoreLink(const QString &link)
{
    if (m_moreLink == link)
        return;
    m_moreLink = link;
    emit inputChanged();
}

void DescriptionCut::setLessLink(const QString &link)
{
    if (m_lessLink == link)
        return;
    m_lessLink = link;
    emit inputChanged();
}

bool DescriptionCut::overflows() const
{
    return lineCount(m_text, m_font, m_width) > m_maxLines;
}

QString DescriptionCut::collapsedHtml() const
{
    if (!overflows())
        return escapedWithBreaks(m_text);
    // The cut works on the raw text and is escaped afterwards, so an entity such as &amp; is
    // measured as one character and never split. The tail measured is the same ellipsis and label
    // that are then appended.
    return escapedWithBreaks(cut(m_text, ellipsis + m_moreLink, m_font, m_width, m_maxLines)) + ellipsis +
           anchor(m_moreLink);
}

QString DescriptionCut::expandedHtml() const
{
    if (!overflows())
        return escapedWithBreaks(m_text);
    return escapedWithBreaks(m_text) + u' ' + anchor(m_lessLink);
}
