#pragma once

#include "updater/io/file_update_transport.h"
#include "updater/io/http_update_transport.h"

// Sends "http" and "https" to the HTTP transport and "file" to the file
// transport; any other scheme is refused.
class CompositeUpdateTransport : public BoundedUpdateTransport {
public:
    explicit CompositeUpdateTransport(
        std::unique_ptr<HttpUpdateTransport> http = std::make_unique<HttpUpdateTransport>());

    QCoro::Task<> downloadBounded(QUrl uri, QString destination, qint64 maximumBytes,
                                  DownloadProgress onProgress = {}) override;

private:
    std::unique_ptr<HttpUpdateTransport> m_http;
    FileUpdateTransport m_file;
};
