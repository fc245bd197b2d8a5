#pragma once

#include "updater/core/errors/update_error.h"

#include <QUrl>

// A download that passed its byte cap: by a file already present, a
// declared length or the running count of bytes received.
class UpdateDownloadSizeLimitError : public UpdateError {
public:
    UpdateDownloadSizeLimitError(QUrl uri, qint64 maximumBytes, qint64 observedBytes);
    const QUrl &uri() const { return m_uri; }
    qint64 maximumBytes() const { return m_maximumBytes; }
    qint64 observedBytes() const { return m_observedBytes; }

private:
    QUrl m_uri;
    qint64 m_maximumBytes;
    qint64 m_observedBytes;
};
