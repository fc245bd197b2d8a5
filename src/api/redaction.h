#pragma once

#include <QByteArray>
#include <QJsonValue>
#include <QString>
#include <QUrl>
#include <QVariant>

// What never leaves the process in a log line or an error report: the value
// of an "Authorization" header (and cookies), a password in a body, session,
// room and reset tokens in bodies, the virtual-LAN setup key, and the
// games-database key in a query. An error report also carries no person's
// data: no user id, conversation id, user name, e-mail address or search
// text from a request's address, and of a failed reply's body only its
// length and the service's code.
namespace Redaction {

inline const QString mask = QStringLiteral("[REDACTED]");

bool isSecretHeader(const QByteArray &name);
// Body keys whose values are secrets, compared without case: "password",
// "token", "setupKey", "netbirdSetupKey" and the like.
bool isSecretKey(const QString &key);
bool isSecretQueryItem(const QString &name);

// The value with every secret key's value replaced by the mask, at any depth.
QJsonValue masked(const QJsonValue &value);
QJsonValue masked(const QVariant &value);
// The value with every secret key removed, at any depth.
QJsonValue withoutSecrets(const QJsonValue &value);
// The address with secret query values masked and any user info dropped.
QString url(const QUrl &url);
// The address as `url` gives it, with the variable segments of the service's
// routes that name a person (a user id, a direct chat's conversation id) or
// hold what she typed replaced by the route's parameter name:
// ".../user/search/ana" becomes ".../user/search/:text", ".../user/info/42"
// ".../user/info/:id" and ".../friendship/with?user=42" ".../friendship/with?user=:user".
QString reportedUrl(const QUrl &url);
// What an error report says of a failed reply's body: null for none, else a
// map of "length" (characters of the body as one line of text) and the
// body's "message" and "error" where each is a code of the service (short
// words of letters, digits, "_", "-", "." and spaces, or a list of them);
// any other value of those keys stands as the mask.
QJsonValue replySummary(const QJsonValue &body);
// A JSON value or a text as one line of text.
QString text(const QJsonValue &value);

} // namespace Redaction
