#pragma once

#include <QString>
#include <QStringList>
#include <QVariantMap>
#include <functional>

// What the flat lookup finds under a key: a fixed text, or the entry's function
// together with the names of the values it takes.
class TranslationEntry {
public:
    using Function = std::function<QString(const QVariantMap &arguments)>;

    explicit TranslationEntry(QString text);
    TranslationEntry(QStringList parameters, Function function);

    bool takesValues() const { return !m_parameters.isEmpty(); }
    const QStringList &parameters() const { return m_parameters; }
    // The fixed text; throws StateError for an entry that takes values.
    QString text() const;
    // The text with the named values spliced in. Every parameter must be given and
    // no other name; a fixed text takes none. Throws ArgumentError otherwise.
    QString operator()(const QVariantMap &arguments = {}) const;

private:
    QString m_text;
    QStringList m_parameters;
    Function m_function;
};
