#pragma once

#include <QString>
#include <QUrl>

#include <optional>

// The address of an error-reporting project:
// "scheme://key@host[:port]/[path/]project", where the scheme is http or
// https, the key is the project's public key (an old-style ":secret" after it
// is dropped and never sent) and the project is its numeric id.
class SentryDsn {
public:
    // None for an empty or malformed address.
    static std::optional<SentryDsn> parse(const QString &text);

    const QString &publicKey() const { return m_publicKey; }
    const QString &projectId() const { return m_projectId; }
    // "scheme://host[:port]/[path/]api/<project>/envelope/".
    QUrl envelopeUrl() const;
    // The address without any secret, as an envelope's header carries it.
    QString toString() const;

private:
    QUrl m_origin;
    QString m_pathPrefix;
    QString m_projectId;
    QString m_publicKey;
};
