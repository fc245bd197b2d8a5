#pragma once

#include <QObject>
#include <QPointer>
#include <QRect>
#include <QString>
#include <QTemporaryFile>
#include <QtQml/qqmlregistration.h>

#include <memory>

class EditUserBloc;

// The steps of AtomProfilePicture after a click: one pick-crop-upload at a time
// (`running`), the cropped JPEG written to a private temporary file that is
// removed once the upload ends, the upload through the page's EditUserBloc, and
// the error toast when it fails. Every failure also goes to the process's error
// reporting.
class ProfilePictureUpload : public QObject {
    Q_OBJECT
    QML_ELEMENT
    // The page's EditUserBloc; the upload's loading flag and percentage live there.
    Q_PROPERTY(QObject *editUserBloc READ editUserBloc WRITE setEditUserBloc NOTIFY editUserBlocChanged)
    Q_PROPERTY(bool running READ running NOTIFY runningChanged)

public:
    explicit ProfilePictureUpload(QObject *parent = nullptr);

    QObject *editUserBloc() const;
    void setEditUserBloc(QObject *bloc);
    bool running() const { return m_running; }

    // Marks a click as running; false (and nothing changes) while one runs.
    Q_INVOKABLE bool begin();
    // The picker or the cropper was cancelled: the click ends without a message.
    Q_INVOKABLE void cancel();
    // Crops the chosen file (see CroppedPicture) and uploads it. A file that cannot
    // be read ends the click with failed() and its message.
    Q_INVOKABLE void cropAndUpload(const QString &source, const QRect &crop);
    // The path of the file being uploaded, empty when none.
    QString uploadPath() const;

signals:
    void editUserBlocChanged();
    void runningChanged();
    // The new addresses, for UserBloc's UpdateImages.
    void uploaded(const QString &thumb, const QString &image);
    // `code` is the service's error code, empty when the picture could not be prepared.
    void failed(const QString &message, const QString &code);

private:
    void onUploaded(const QString &thumb, const QString &image);
    void onUploadFailed(const QString &message, const QString &code);
    void end();

    QPointer<EditUserBloc> m_bloc;
    std::unique_ptr<QTemporaryFile> m_file;
    bool m_running = false;
};
