/*
 * Clears the old record as soon as the identity changes, then fills in the new one from an
 * asynchronous lookup. Bindings therefore see an unknown user in between, not the previous one.
 */
#include "ui/call/participant_user.h"

#include "cache/repository_manager.h"

#include <QPointer>

void ParticipantUser::setIdentity(const QString &identity)
{
    if (identity == m_identity)
        return;
    m_identity = identity;
    m_known = false;
    m_name.clear();
    m_username.clear();
    m_image.clear();
    m_thumb.clear();
    emit identityChanged();
    emit userChanged();
    if (!identity.isEmpty())
        lookUp(this, identity);
}

QCoro::Task<> ParticipantUser::lookUp(QPointer<ParticipantUser> self, QString identity)
{
    try {
        const UserData user = co_await RepositoryManager::instance().user.getUserById(identity);
        // An answer for "a" that arrives after the identity became "b" is dropped, so it cannot
        // overwrite b's record.
        if (!self || self->m_identity != identity)
            co_return;
        self->m_known = true;
        self->m_name = user.name;
        self->m_username = user.username;
        self->m_image = user.image;
        self->m_thumb = user.thumb;
        emit self->userChanged();
    } catch (...) {
    }
}
