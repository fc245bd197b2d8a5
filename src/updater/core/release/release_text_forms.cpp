/*
 * Gives URLs and instants one parser and one written form each, so a value that is read and
 * written again yields the same text for signing however it was first spelled.
 */
#include "updater/core/release/release_text_forms.h"

#include "updater/core/errors/update_format_error.h"

namespace ReleaseTextForms {

QUrl parseUrl(const QString &text)
{
    // Needs its own branch because QUrl reports an empty URL as invalid.
    if (text.isEmpty())
        return QUrl();
    const QUrl url(text, QUrl::StrictMode);
    if (!url.isValid())
        throw UpdateFormatError(QStringLiteral("Invalid URL \"%1\": %2").arg(text, url.errorString()));
    return url;
}

QString urlText(const QUrl &url)
{
    // Full encoding keeps the text in ASCII, with a space written as %20.
    return url.toString(QUrl::FullyEncoded);
}

Moment parseInstant(const QString &text, const QString &what)
{
    const std::optional<Moment> moment = Moment::parse(text);
    if (!moment)
        throw UpdateFormatError(QStringLiteral("Invalid date format for %1: %2").arg(what, text));
    if (!moment->isUtc())
        throw UpdateFormatError(QStringLiteral("%1 must carry a time zone designator: %2").arg(what, text));
    return *moment;
}

QString instantText(const Moment &moment)
{
    return moment.toUtc().toIsoString();
}

} // namespace ReleaseTextForms
