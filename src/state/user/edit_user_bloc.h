#pragma once

#include "core/stream.h"
#include "models/user.h"

#include <QCoroTask>
#include <QObject>
#include <QPointer>
#include <QString>
#include <memory>

// Tracks one profile-picture upload for the edit-profile page: the picture path shown,
// whether an upload runs and its percentage. Each is a latest-value stream: a new
// follower reads lastValue() at once, then follows what is added; all three are empty
// until something is added. The page makes a new one at every build.
class EditUserBloc : public QObject {
    Q_OBJECT
    Q_PROPERTY(bool hasImage READ hasImage NOTIFY imageChanged)
    Q_PROPERTY(QString image READ image NOTIFY imageChanged)
    Q_PROPERTY(bool loading READ loading NOTIFY loadingChanged)
    Q_PROPERTY(int percentage READ percentage NOTIFY percentageChanged)

public:
    explicit EditUserBloc(QObject *parent = nullptr);

    std::shared_ptr<Stream<QString>> imgStream() const { return m_image; }
    std::shared_ptr<Stream<bool>> loadingStream() const { return m_loading; }
    std::shared_ptr<Stream<int>> loadingPercentage() const { return m_percentage; }

    Q_INVOKABLE void changeImg(const QString &path) { m_image->add(path); }
    Q_INVOKABLE void changePercentaje(int percent) { m_percentage->add(percent); }

    bool hasImage() const { return m_image->lastValue().has_value(); }
    QString image() const { return m_image->lastValue().value_or(QString()); }
    bool loading() const { return m_loading->lastValue().value_or(false); }
    int percentage() const { return m_percentage->lastValue().value_or(0); }

    // Uploads the picture file with a new UserService, reporting the percentage while
    // it is sent; the loading flag and the percentage are reset whether it succeeds or
    // fails, and a failure then reaches the caller.
    QCoro::Task<UpdateProfilePictureResponse> uploadImage(QString path);
    // uploadImage for QML: ends with uploaded() or uploadFailed(), whose `code` is
    // the service's error code ("NETWORK_ERROR" without a usable reply) for the
    // error toast and `message` the failure's description.
    Q_INVOKABLE void upload(const QString &path);

signals:
    void imageChanged();
    void loadingChanged();
    void percentageChanged();
    void uploaded(const QString &thumb, const QString &image);
    void uploadFailed(const QString &message, const QString &code);

private:
    void endUpload();
    // Runs on its own until the upload ends; the holder may go away meanwhile.
    static QCoro::Task<> reportUpload(QPointer<EditUserBloc> self, QString path);

    std::shared_ptr<Stream<QString>> m_image;
    std::shared_ptr<Stream<bool>> m_loading;
    std::shared_ptr<Stream<int>> m_percentage;
};
