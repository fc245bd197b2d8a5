#pragma once

#include <QJsonValue>
#include <QString>
#include <QStringList>

// Stores a list of text as a compact JSON array of strings. Reading never
// fails: text that is not a JSON array reads as an empty list and writes
// "Error parsing string list: ..." to the debug output.
class StringListConverter {
public:
    static QString toSql(const QStringList &list);
    static QStringList fromSql(const QString &text);

    // The text form of one JSON element: a string unchanged, a number in its
    // decimal form, "true"/"false", "null", anything else as compact JSON.
    static QString elementText(const QJsonValue &element);
};
