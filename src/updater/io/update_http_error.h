#pragma once

#include "updater/core/errors/update_error.h"

#include <QUrl>

// A failed HTTP download: a status outside 2xx, a network failure or a
// time-out. `retryable` tells the transport whether another attempt may help.
class UpdateHttpError : public UpdateError {
public:
    UpdateHttpError(QString message, QUrl uri, bool retryable, std::optional<int> status = std::nullopt);
    const QUrl &uri() const { return m_uri; }
    bool retryable() const { return m_retryable; }
    std::optional<int> status() const { return m_status; }
    QString toString() const override;

private:
    QUrl m_uri;
    bool m_retryable;
    std::optional<int> m_status;
};
