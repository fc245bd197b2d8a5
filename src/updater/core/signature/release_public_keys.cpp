#include "updater/core/signature/release_public_keys.h"

#include "updater/core/errors/update_format_error.h"

#include <QRegularExpression>

namespace {

// The publisher's release-signing key, chosen when the application is built
// (QUORVANE_RELEASE_KEY_ID, QUORVANE_RELEASE_PUBLIC_KEY); the private half
// never enters this repository.
constexpr auto builtInKeyId = QUORVANE_RELEASE_KEY_ID;
constexpr auto builtInKey = QUORVANE_RELEASE_PUBLIC_KEY;

} // namespace

ReleasePublicKeys ReleasePublicKeys::normalize(const Entries &entries)
{
    if (entries.empty())
        throw UpdateFormatError(QStringLiteral("Release public keys must contain at least one key."));
    static const QRegularExpression strictBase64(
        QStringLiteral("^(?:[A-Za-z0-9+/]{4})*(?:[A-Za-z0-9+/]{2}==|[A-Za-z0-9+/]{3}=)?\\z"));
    ReleasePublicKeys result;
    for (const auto &[rawId, key] : entries) {
        const QString id = rawId.trimmed();
        if (id.isEmpty())
            throw UpdateFormatError(QStringLiteral("Release public key ids must not be blank."));
        if (result.m_keys.contains(id))
            throw UpdateFormatError(QStringLiteral("Duplicate release public key id: %1.").arg(id));
        if (key != key.trimmed() || !strictBase64.match(key).hasMatch())
            throw UpdateFormatError(QStringLiteral("Release public key %1 must be strict base64.").arg(id));
        if (QByteArray::fromBase64(key.toLatin1()).size() != 32)
            throw UpdateFormatError(QStringLiteral("Release public key %1 must decode to 32 bytes.").arg(id));
        result.m_keys.insert(id, key);
    }
    return result;
}

ReleasePublicKeys ReleasePublicKeys::builtIn()
{
    return normalize({{QString::fromLatin1(builtInKeyId), QString::fromLatin1(builtInKey)}});
}

ReleasePublicKeys normalizeReleasePublicKeys(const ReleasePublicKeys::Entries &entries)
{
    return ReleasePublicKeys::normalize(entries);
}
