/*
 * Answers a translation lookup with either a fixed text or the result of a function. An empty
 * parameter list marks the fixed kind, and both ways of reading an entry consult that list before
 * they return a text.
 */
#include "i18n/translation_entry.h"

#include "core/failures.h"

TranslationEntry::TranslationEntry(QString text)
    : m_text(std::move(text))
{
}

TranslationEntry::TranslationEntry(QStringList parameters, Function function)
    : m_parameters(std::move(parameters))
    , m_function(std::move(function))
{
}

QString TranslationEntry::text() const
{
    if (takesValues())
        throw StateError(QStringLiteral("the entry takes values: ") +
                         m_parameters.join(QStringLiteral(", ")));
    return m_text;
}

QString TranslationEntry::operator()(const QVariantMap &arguments) const
{
    for (const QString &parameter : m_parameters) {
        if (!arguments.contains(parameter))
            throw ArgumentError(QStringLiteral("missing value: ") + parameter);
    }
    // Together with the loop above this makes the two sets of names equal, so a fixed text called
    // with {name: "Ana"} throws as well.
    for (auto it = arguments.keyBegin(); it != arguments.keyEnd(); ++it) {
        if (!m_parameters.contains(*it))
            throw ArgumentError(QStringLiteral("the entry takes no value named ") + *it);
    }
    return takesValues() ? m_function(arguments) : m_text;
}
