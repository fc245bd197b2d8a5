#pragma once

#include "updater/io/bounded_update_transport.h"
#include "updater/io/update_retry_policy.h"

#include <QNetworkAccessManager>
#include <chrono>
#include <memory>

// Downloads over "http" and "https" with retries. Every attempt starts at
// byte 0. A request that has no answer within the connect time-out, or
// whose body stops for longer than the idle time-out, fails as a time-out
// (and is retried), so a silent peer cannot hold an update forever.
class HttpUpdateTransport : public BoundedUpdateTransport {
public:
    using Delay = std::function<QCoro::Task<>(std::chrono::milliseconds)>;

    struct Timeouts {
        std::chrono::milliseconds connect{30000};
        std::chrono::milliseconds idle{60000};
    };

    HttpUpdateTransport();
    // An empty `delay` waits with a timer.
    HttpUpdateTransport(UpdateRetryPolicy policy, Timeouts timeouts, Delay delay);
    ~HttpUpdateTransport() override;

    QCoro::Task<> downloadBounded(QUrl uri, QString destination, qint64 maximumBytes,
                                  DownloadProgress onProgress = {}) override;

private:
    QCoro::Task<> downloadOnce(QUrl uri, QString partial, qint64 maximumBytes, DownloadProgress onProgress);

    std::unique_ptr<QNetworkAccessManager> m_network;
    UpdateRetryPolicy m_policy;
    Timeouts m_timeouts;
    Delay m_delay;
};
