#pragma once

#include <QString>
#include <QVariant>
#include <concepts>

// One value handed to a translation entry, kept as its text form. There is no
// default constructor: a named argument left out of a call such as
// `MIN_MAX_LENGTH({.min = 3})` does not compile, so every parameter is required.
class TranslationArgument {
public:
    TranslationArgument(QString text)
        : m_text(std::move(text))
    {
    }
    TranslationArgument(const char *text)
        : m_text(QString::fromUtf8(text))
    {
    }
    TranslationArgument(bool value);
    template <std::integral T>
    requires(!std::same_as<T, bool>) TranslationArgument(T value)
        : m_text(QString::number(value))
    {
    }
    TranslationArgument(double value);
    // A value from QML or a result map; its text form is QVariant's string conversion.
    TranslationArgument(const QVariant &value);

    const QString &text() const { return m_text; }

private:
    QString m_text;
};
