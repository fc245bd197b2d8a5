/*
 * Runs a picture upload and shows its course through three streams, whose additions are passed on
 * as the change signals the QML properties listen to. The C++ entry returns the answer or throws;
 * the QML entry wraps it and turns either outcome into a signal. Both can outlast the object, so
 * after each suspension it is reached through a guarded pointer.
 */
#include "state/user/edit_user_bloc.h"

#include "api/user_service.h"
#include "core/logger.h"
#include "i18n/api_error_code.h"

#include <QPointer>

EditUserBloc::EditUserBloc(QObject *parent)
    : QObject(parent)
    , m_image(std::make_shared<Stream<QString>>())
    , m_loading(std::make_shared<Stream<bool>>())
    , m_percentage(std::make_shared<Stream<int>>())
{
    connect(m_image.get(), &StreamSignals::valueAdded, this, &EditUserBloc::imageChanged);
    connect(m_loading.get(), &StreamSignals::valueAdded, this, &EditUserBloc::loadingChanged);
    connect(m_percentage.get(), &StreamSignals::valueAdded, this, &EditUserBloc::percentageChanged);
}

QCoro::Task<UpdateProfilePictureResponse> EditUserBloc::uploadImage(QString path)
{
    // Set before the first suspension, so the page shows a running upload at 0 as soon as the call
    // returns.
    m_loading->add(true);
    m_percentage->add(0);
    // The sink holds the percentage stream weakly: progress reported after the holder
    // went away goes nowhere. It is a named local because g++ 12 destroys a lambda
    // temporary converted inside a co_await expression twice.
    const std::weak_ptr<Stream<int>> percentage = m_percentage;
    const UserService::Progress sink = [percentage](int percent) {
        if (const auto stream = percentage.lock()) {
            stream->add(percent);
        }
    };
    QPointer<EditUserBloc> self(this);
    // A named local lives in the coroutine's frame until the request has ended.
    const UserService service;
    try {
        const UpdateProfilePictureResponse answer = co_await service.updateProfilePicture(path, sink);
        if (self) {
            self->endUpload();
        }
        co_return answer;
    } catch (...) {
        if (self) {
            self->endUpload();
        }
        throw;
    }
}

void EditUserBloc::upload(const QString &path)
{
    // The task is dropped here and runs on by itself. That works because reportUpload catches what
    // the upload throws and takes its own copy of the path, which the caller's reference may not
    // outlive.
    reportUpload(this, path);
}

QCoro::Task<> EditUserBloc::reportUpload(QPointer<EditUserBloc> self, QString path)
{
    try {
        const UpdateProfilePictureResponse answer = co_await self->uploadImage(path);
        // The upload may end after the page is gone; then there is nobody to signal.
        if (self) {
            emit self->uploaded(answer.thumb, answer.image);
        }
    } catch (...) {
        if (self) {
            const std::exception_ptr error = std::current_exception();
            emit self->uploadFailed(describeError(error), apiErrorCode(error));
        }
    }
}

void EditUserBloc::endUpload()
{
    m_loading->add(false);
    m_percentage->add(0);
}
