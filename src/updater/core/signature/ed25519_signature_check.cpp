#include "updater/core/signature/ed25519_signature_check.h"

#include <sodium.h>

std::optional<QByteArray> decodeStrictBase64(const QString &text)
{
    const auto result =
        QByteArray::fromBase64Encoding(text.toLatin1(), QByteArray::AbortOnBase64DecodingErrors);
    if (!result || text.size() % 4 != 0)
        return std::nullopt;
    return *result;
}

bool checkEd25519ReleaseSignature(const std::optional<ReleaseSignature> &signature, const QByteArray &bytes,
                                  const ReleasePublicKeys &keys)
{
    if (!signature || signature->algorithm != QLatin1String("ed25519"))
        return false;
    const QString keyId = signature->publicKeyId.trimmed();
    const QString value = signature->value.trimmed();
    if (keyId.isEmpty() || value.isEmpty())
        return false;
    const QString keyText = keys.keyText(keyId);
    if (keyText.isEmpty())
        return false;
    const std::optional<QByteArray> key = decodeStrictBase64(keyText);
    const std::optional<QByteArray> signatureBytes = decodeStrictBase64(value);
    if (!key || key->size() != crypto_sign_PUBLICKEYBYTES || !signatureBytes ||
        signatureBytes->size() != crypto_sign_BYTES)
        return false;
    if (sodium_init() < 0)
        return false;
    return crypto_sign_verify_detached(reinterpret_cast<const unsigned char *>(signatureBytes->constData()),
                                       reinterpret_cast<const unsigned char *>(bytes.constData()),
                                       quint64(bytes.size()),
                                       reinterpret_cast<const unsigned char *>(key->constData())) == 0;
}
