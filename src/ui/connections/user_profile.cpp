/*
 * Loads one user's details: the first non-empty id starts the fetch, which ends in Loaded with the
 * user's map or in Failed with the cause logged.
 */
#include "ui/connections/user_profile.h"

#include "core/logger.h"
#include "models/shown_text.h"
#include "ui/components/view_log.h"

#include <QPointer>

UserProfile::UserProfile(QObject *parent)
    : QObject(parent)
{
}

void UserProfile::setUserId(const QString &userId)
{
    // An empty id is skipped without using up the single fetch, so the phase stays Loading until a
    // real one comes.
    if (!m_userId.isEmpty() || userId.isEmpty())
        return;
    m_userId = userId;
    emit userIdChanged();
    QCoro::connect(fetch(m_userId), this, [] {});
}

QCoro::Task<> UserProfile::fetch(QString userId)
{
    QPointer<UserProfile> self(this);
    try {
        const SimpleUser user = co_await m_service.getUserInfoById(userId);
        if (!self)
            co_return;
        m_user = ShownText::userFields(user.toJson().toVariantMap());
        m_phase = Loaded;
    } catch (...) {
        if (!self)
            co_return;
        Logger(uiLog(), QStringLiteral("UserProfilePage")).handle(std::current_exception());
        m_phase = Failed;
    }
    // This signal also announces `user`, so the map is filled in before it.
    emit phaseChanged();
}
