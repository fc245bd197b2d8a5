#pragma once

#include <QJsonValue>
#include <QString>

// Removes bearer tokens from text that leaves the process in an error report.
namespace MessageSanitizer {

// The text with every "bearer" (any case), white space and token made of
// letters, digits and - . _ ~ + / = replaced by "Bearer [REDACTED]".
QString sanitize(const QString &text);
// The value with every text in it sanitised, at any depth (keys stay).
QJsonValue sanitize(const QJsonValue &value);

} // namespace MessageSanitizer
