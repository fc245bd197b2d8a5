#pragma once

#include "api/user_service.h"
#include "core/state_holder.h"
#include "state/user/known_profile.h"
#include "state/user/user_event.h"
#include "state/user/user_state.h"

#include <QJsonObject>
#include <QVariantList>

// The one process-wide holder of the signed-in user's profile and of the match room on
// screen. Whoever fetched or saved the profile copies it in, and the holder keeps each
// such profile as the known one; logout empties it.
class UserBloc : public StateHolder<UserState, UserEvent> {
    Q_OBJECT
    Q_PROPERTY(bool loadedUser READ loadedUser NOTIFY stateChanged)
    Q_PROPERTY(QString name READ name NOTIFY stateChanged)
    Q_PROPERTY(QString email READ email NOTIFY stateChanged)
    Q_PROPERTY(QString username READ username NOTIFY stateChanged)
    // Games-database platform ids, as numbers.
    Q_PROPERTY(QVariantList platforms READ platforms NOTIFY stateChanged)
    Q_PROPERTY(QString image READ image NOTIFY stateChanged)
    Q_PROPERTY(QString thumb READ thumb NOTIFY stateChanged)
    // The user's service id ("id" is reserved in QML).
    Q_PROPERTY(QString userId READ userId NOTIFY stateChanged)
    Q_PROPERTY(Enums::UserAvailability availability READ availability NOTIFY stateChanged)
    Q_PROPERTY(QString chatRoom READ chatRoom NOTIFY stateChanged)
    Q_PROPERTY(Enums::SubscriptionStatus subscriptionStatus READ subscriptionStatus NOTIFY stateChanged)
    Q_PROPERTY(Enums::BlocStatus status READ status NOTIFY stateChanged)
    // False while the last known profile stands in for the service's.
    Q_PROPERTY(bool confirmed READ confirmed NOTIFY stateChanged)

public:
    explicit UserBloc(QObject *parent = nullptr);
    UserBloc(KnownProfile knownProfile, QObject *parent);

    bool loadedUser() const { return state().loadedUser; }
    QString name() const { return state().name; }
    QString email() const { return state().email; }
    QString username() const { return state().username; }
    QVariantList platforms() const;
    QString image() const { return state().image; }
    QString thumb() const { return state().thumb; }
    QString userId() const { return state().id; }
    UserAvailability availability() const { return state().availability; }
    QString chatRoom() const { return state().chatRoom; }
    SubscriptionStatus subscriptionStatus() const { return state().subscriptionStatus; }
    BlocStatus status() const { return state().status; }
    bool confirmed() const { return state().confirmed; }

    Q_INVOKABLE void getInfo() { add(GetInfo{}); }
    // The profile as the service's JSON object; one that does not read as a User is
    // refused with a debug line.
    Q_INVOKABLE void updateData(const QJsonObject &user);
    Q_INVOKABLE void updateImages(const QString &thumb, const QString &image)
    {
        add(UpdateImages{{}, thumb, image});
    }
    Q_INVOKABLE void updateChatRoom(const QString &room) { add(UpdateChatRoom{{}, room}); }
    Q_INVOKABLE void logOut() { add(UserLogOut{}); }

private:
    // A failed profile request escapes: the state has no failure form.
    QCoro::Task<> loadInfo(GetInfo event, Publisher publisher);
    QCoro::Task<> updateDataFromRecord(UpdateData event, Publisher publisher);
    QCoro::Task<> showKnownProfile(ShowKnownProfile event, Publisher publisher);
    QCoro::Task<> replaceImages(UpdateImages event, Publisher publisher);
    QCoro::Task<> replaceChatRoom(UpdateChatRoom event, Publisher publisher);
    QCoro::Task<> logOutUser(UserLogOut event, Publisher publisher);

    UserService m_service;
    KnownProfile m_knownProfile;
};
