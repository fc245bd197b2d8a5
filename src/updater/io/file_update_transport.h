#pragma once

#include "updater/io/bounded_update_transport.h"

// Copies "file" sources, off the UI thread, under the byte cap.
class FileUpdateTransport : public BoundedUpdateTransport {
public:
    QCoro::Task<> downloadBounded(QUrl uri, QString destination, qint64 maximumBytes,
                                  DownloadProgress onProgress = {}) override;
};
