#pragma once

#include <QByteArray>
#include <QJsonValue>
#include <QString>
#include <QUrl>
#include <QVariant>

// What never leaves the process in a log line or an error report: the value
// of an "Authorization" header (and cookies), a password in a body, session,
// room and reset tokens in bodies, the virtual-LAN setup key, and the
// games-database key in a query.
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
// A JSON value or a text as one line of text.
QString text(const QJsonValue &value);

} // namespace Redaction
