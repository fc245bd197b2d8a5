#pragma once

#include "api/user_service.h"
#include "core/logger.h"
#include "ui/components/view_log.h"

#include <QCoroTask>
#include <QJsonValue>
#include <QObject>
#include <QString>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

// The user search page's rules. Every edit counts as pending for one second;
// when the count is back at zero with a non-empty text, one query runs with the
// text exactly as typed. An edit drops the shown answer, and an answer arrives
// only when no newer query or edit came after its own (a generation number),
// so a slow older reply never replaces newer hits. Destroying the object
// cancels its timers and drops a running query.
class UserSearch : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(Phase phase READ phase NOTIFY phaseChanged)
    Q_PROPERTY(int pendingEdits READ pendingEdits NOTIFY pendingEditsChanged)
    // The hits as SimpleUser maps, each a copy of its own.
    Q_PROPERTY(QVariantList users READ users NOTIFY usersChanged)
    Q_PROPERTY(Shown shown READ shown NOTIFY shownChanged)

public:
    // empty: nothing to show; searching: a query runs; answered: `users` holds its hits.
    enum Phase { Empty, Searching, Answered };
    Q_ENUM(Phase)
    // What the area under the field shows.
    enum Shown { Nothing, Spinner, NoUsers, Users };
    Q_ENUM(Shown)

    static constexpr int pauseMs = 1000;

    explicit UserSearch(QObject *parent = nullptr);

    // The hits of a reply: none for the service's error map, the list's users in
    // order otherwise. Throws for a reply that is neither, or an unreadable user.
    static QVariantList usersOf(const QJsonValue &reply);

    Phase phase() const { return m_phase; }
    int pendingEdits() const { return m_pendingEdits; }
    const QVariantList &users() const { return m_users; }
    const Logger &logger() const { return m_logger; }
    Shown shown() const { return shownFor(m_phase, m_users.isEmpty()); }
    static Shown shownFor(Phase phase, bool noUsers);

    // The field's change handler.
    Q_INVOKABLE void edit(const QString &text);

signals:
    void phaseChanged();
    void pendingEditsChanged();
    void usersChanged();
    void shownChanged();

private:
    void pauseEnded();
    QCoro::Task<> search(QString text, quint64 generation);
    void show(Phase phase, QVariantList users = {});
    void setPendingEdits(int count);

    UserService m_service;
    Logger m_logger{uiLog(), QStringLiteral("SearchPage")};
    QString m_text;
    int m_pendingEdits = 0;
    quint64 m_generation = 0;
    Phase m_phase = Empty;
    QVariantList m_users;
};
