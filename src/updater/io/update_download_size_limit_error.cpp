/*
 * Turns an exceeded download cap into one readable message while keeping the address and both byte
 * counts for callers.
 */
#include "updater/io/update_download_size_limit_error.h"

// The message can still read uri because the base class is initialised before m_uri takes it by
// move.
UpdateDownloadSizeLimitError::UpdateDownloadSizeLimitError(QUrl uri, qint64 maximumBytes,
                                                           qint64 observedBytes)
    : UpdateError(QStringLiteral("Update download from %1 exceeds the %2-byte limit (%3 bytes).")
                      .arg(uri.toString(QUrl::FullyEncoded))
                      .arg(maximumBytes)
                      .arg(observedBytes))
    , m_uri(std::move(uri))
    , m_maximumBytes(maximumBytes)
    , m_observedBytes(observedBytes)
{
}
