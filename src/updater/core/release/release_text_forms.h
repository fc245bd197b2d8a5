#pragma once

#include "core/moment.h"

#include <QUrl>

// The parsers and text forms of URLs and instants in the signed documents.
// The signatures cover these text forms, so every writer uses them.
namespace ReleaseTextForms {

// Strict URL parsing; a malformed text fails with a format error. The empty
// text gives the empty (relative) URL.
QUrl parseUrl(const QString &text);
QString urlText(const QUrl &url);

// An ISO-8601 date-time that must carry "Z" or an offset: a zone-less text
// would make the signed bytes depend on the reader's time zone, so it fails
// with a format error like any unparsable text. The result is in UTC.
Moment parseInstant(const QString &text, const QString &what);
// UTC ISO-8601 with milliseconds (microseconds when not zero) and "Z".
QString instantText(const Moment &moment);

} // namespace ReleaseTextForms
