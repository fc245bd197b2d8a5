/*
 * Loads one network picture in a coroutine, reports the image or an error text through done(), and
 * then deletes itself.
 */
#include "ui/components/network_image_fetch.h"

#include "core/logger.h"
#include "live/network_image_cache.h"

NetworkImageFetch::NetworkImageFetch(QUrl url, QSize requestedSize)
    : m_url(std::move(url))
    , m_requestedSize(requestedSize)
{
}

void NetworkImageFetch::start()
{
    run();
}

QCoro::Task<> NetworkImageFetch::run()
{
    QImage image;
    QString error;
    try {
        image = co_await NetworkImageCache::instance().image(m_url, m_requestedSize);
    } catch (...) {
        error = describeError(std::current_exception());
    }
    emit done(image, error);
    // The object must be created with new; deletion waits for the event loop, after this coroutine
    // has finished.
    deleteLater();
}
