/*
 * Turns truth values, fractional numbers and variants into the text that a translation entry
 * splices in, converting once at construction.
 */
#include "i18n/translation_argument.h"

#include <QLocale>

TranslationArgument::TranslationArgument(bool value)
    : m_text(value ? QStringLiteral("true") : QStringLiteral("false"))
{
}

// Takes the shortest digits that read back as the same double, so 0.1 gives "0.1".
TranslationArgument::TranslationArgument(double value)
    : m_text(QString::number(value, 'g', QLocale::FloatingPointShortest))
{
}

TranslationArgument::TranslationArgument(const QVariant &value)
    : m_text(value.toString())
{
}
