/*
 * Carries a chosen picture from crop to upload and turns the outcome into signals. begin() claims
 * the run, cropAndUpload() writes the temporary file and hands its path to the bloc, and the
 * bloc's signals finish the run. Success, failure and cancelling all pass through end(), which
 * drops the file and frees the run.
 */
#include "ui/components/profile_picture_upload.h"

#include "core/failures.h"
#include "core/uncaught_error.h"
#include "state/user/edit_user_bloc.h"
#include "ui/components/cropped_picture.h"
#include "ui/components/handle_api_error_toast.h"

ProfilePictureUpload::ProfilePictureUpload(QObject *parent)
    : QObject(parent)
{
}

QObject *ProfilePictureUpload::editUserBloc() const
{
    return m_bloc;
}

void ProfilePictureUpload::setEditUserBloc(QObject *bloc)
{
    auto *editUser = qobject_cast<EditUserBloc *>(bloc);
    if (editUser == m_bloc) {
        return;
    }
    if (m_bloc) {
        // Without this, results from the earlier bloc would still end runs and be passed on.
        disconnect(m_bloc, nullptr, this, nullptr);
    }
    m_bloc = editUser;
    if (m_bloc) {
        connect(m_bloc, &EditUserBloc::uploaded, this, &ProfilePictureUpload::onUploaded);
        connect(m_bloc, &EditUserBloc::uploadFailed, this, &ProfilePictureUpload::onUploadFailed);
    }
    emit editUserBlocChanged();
}

bool ProfilePictureUpload::begin()
{
    if (m_running) {
        return false;
    }
    m_running = true;
    emit runningChanged();
    return true;
}

void ProfilePictureUpload::cancel()
{
    end();
}

QString ProfilePictureUpload::uploadPath() const
{
    return m_file ? m_file->fileName() : QString();
}

void ProfilePictureUpload::cropAndUpload(const QString &source, const QRect &crop)
{
    if (!m_bloc) {
        end();
        emit failed(QStringLiteral("No profile editor to upload with"), QString());
        return;
    }
    try {
        // Held in a member because the upload reads the file by its path after this method
        // returns; destroying the object deletes the file.
        m_file = CroppedPicture::write(source, crop);
    } catch (const Exception &error) {
        // The run ends before failed() goes out, so a handler may call begin() again at once.
        end();
        reportUncaught(std::current_exception());
        emit failed(error.message(), QString());
        return;
    }
    m_bloc->upload(m_file->fileName());
}

void ProfilePictureUpload::onUploaded(const QString &thumb, const QString &image)
{
    end();
    emit uploaded(thumb, image);
}

void ProfilePictureUpload::onUploadFailed(const QString &message, const QString &code)
{
    end();
    handleApiErrorToast(QVariant(code));
    // With message "Too large" and code "E1" the report ends in "Too large (E1)"; without a code
    // the brackets are left out.
    reportUncaught(std::make_exception_ptr(Exception(
        code.isEmpty() ? QStringLiteral("Profile picture upload failed: %1").arg(message)
                       : QStringLiteral("Profile picture upload failed: %1 (%2)").arg(message, code))));
    emit failed(message, code);
}

void ProfilePictureUpload::end()
{
    m_file.reset();
    // cancel() may come when nothing runs; the check keeps runningChanged() to real changes.
    if (m_running) {
        m_running = false;
        emit runningChanged();
    }
}
