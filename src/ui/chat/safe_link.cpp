/*
 * Turns chat text into a URL that may be opened: address completes and checks the text, and open
 * hands over only what address returned.
 */
#include "ui/chat/safe_link.h"

#include "core/debug_output.h"
#include "ui/components/view_log.h"

#include <QDesktopServices>
#include <QRegularExpression>

namespace {

// "host:8080/path" names a port, not a scheme; "mailto:x" and "javascript:x" name one.
bool hasScheme(const QString &text)
{
    static const QRegularExpression scheme(QStringLiteral("^[A-Za-z][A-Za-z0-9+.-]*:(?!\\d)"));
    return scheme.match(text).hasMatch();
}

} // namespace

QUrl SafeLink::address(const QString &text)
{
    const QString trimmed = text.trimmed();
    if (trimmed.isEmpty())
        return {};
    const QString written = hasScheme(trimmed) ? trimmed : QStringLiteral("https://") + trimmed;
    const QUrl url(written, QUrl::StrictMode);
    const QString scheme = url.scheme().toLower();
    const bool allowed =
        scheme == QLatin1String("http") || scheme == QLatin1String("https") || scheme == QLatin1String("ftp");
    // The host check also refuses an allowed scheme without a host, such as "http:foo".
    if (!url.isValid() || !allowed || url.host().isEmpty())
        return {};
    return url;
}

bool SafeLink::open(const QString &text) const
{
    const QUrl url = address(text);
    if (url.isEmpty() || !QDesktopServices::openUrl(url)) {
        DebugOutput::write(uiLog(), QStringLiteral("Could not launch ") + text);
        return false;
    }
    return true;
}
