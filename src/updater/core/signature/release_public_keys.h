#pragma once

#include <QByteArray>
#include <QMap>
#include <QString>
#include <utility>
#include <vector>

// Trusted release-signing keys: key id to the strict base64 text of a 32-byte
// Ed25519 public key. Built only through `normalize`, so a held value is valid.
class ReleasePublicKeys {
public:
    using Entries = std::vector<std::pair<QString, QString>>;

    // Validates the entries in their order and trims the ids; fails with a
    // format error on an empty set, a blank or repeated id, or a key that is
    // not strict base64 of exactly 32 bytes.
    static ReleasePublicKeys normalize(const Entries &entries);
    // The one key this application trusts. It is compiled in rather than read
    // from a setting: whoever could write the setting could sign releases.
    static ReleasePublicKeys builtIn();

    // The key text for a trimmed id, or an empty text.
    QString keyText(const QString &keyId) const { return m_keys.value(keyId); }
    const QMap<QString, QString> &keys() const { return m_keys; }

private:
    QMap<QString, QString> m_keys;
};

// Free-function form of ReleasePublicKeys::normalize.
ReleasePublicKeys normalizeReleasePublicKeys(const ReleasePublicKeys::Entries &entries);
