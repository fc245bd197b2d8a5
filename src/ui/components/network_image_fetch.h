#pragma once

#include <QCoroTask>
#include <QImage>
#include <QObject>
#include <QSize>
#include <QUrl>

// Fetches one picture at the size the view draws it through NetworkImageCache
// on the main thread (which decodes it elsewhere), reports it with done() and
// deletes itself.
class NetworkImageFetch : public QObject {
    Q_OBJECT

public:
    NetworkImageFetch(QUrl url, QSize requestedSize);

    // Starts the fetch on the thread the object lives on.
    Q_INVOKABLE void start();

signals:
    void done(const QImage &image, const QString &error);

private:
    QCoro::Task<> run();

    QUrl m_url;
    QSize m_requestedSize;
};
