#pragma once

#include "updater/core/signature/release_public_keys.h"
#include "updater/core/signature/release_signature.h"

#include <optional>

// The shared verification of a release signature over given bytes. Every
// doubt (no signature, another algorithm, an unknown key, bad base64, a wrong
// length, a failed check) answers false; nothing throws.
bool checkEd25519ReleaseSignature(const std::optional<ReleaseSignature> &signature, const QByteArray &bytes,
                                  const ReleasePublicKeys &keys);

// RFC 4648 base64 without leniency: wrong characters or padding give none.
std::optional<QByteArray> decodeStrictBase64(const QString &text);
