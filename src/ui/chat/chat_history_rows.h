#pragma once

#include <QIdentityProxyModel>
#include <QString>
#include <QtQml/qqmlregistration.h>

// A chat history (a message list model, newest first) with what its bubbles
// need of their neighbours: whether a row opens or closes its sender's run,
// whether a day header stands above it, and whether it is the signed-in user's.
// Any change of the source re-announces these roles on every row, so the view
// redraws the neighbours of an inserted or removed message without a reset.
// A view's page asks (canFetchMore, fetchMore) pass through to the source: its
// last row is the oldest loaded message, the top of a bottom-to-top list.
class ChatHistoryRows : public QIdentityProxyModel {
    Q_OBJECT
    QML_ELEMENT
    // A direct chat's other user: a message is the signed-in user's when this
    // user did not write it (needs no own id).
    Q_PROPERTY(QString otherUserId READ otherUserId WRITE setOtherUserId NOTIFY otherUserIdChanged)
    // A match chat: the signed-in user's id, used while otherUserId is empty.
    Q_PROPERTY(QString ownUserId READ ownUserId WRITE setOwnUserId NOTIFY ownUserIdChanged)
    Q_PROPERTY(int count READ count NOTIFY countChanged)

public:
    enum Roles {
        // The oldest (top) message of its run, or the oldest loaded one.
        FirstOfRunRole = Qt::UserRole + 100,
        // The newest (bottom) message of its run, or the newest of the room.
        LastOfRunRole,
        // The oldest loaded message, or its local date differs from the older neighbour's.
        DayHeaderRole,
        MineRole,
        // ChatMessageStatus position as a number.
        StatusCodeRole,
    };
    Q_ENUM(Roles)

    explicit ChatHistoryRows(QObject *parent = nullptr);

    QString otherUserId() const { return m_otherUserId; }
    void setOtherUserId(const QString &id);
    QString ownUserId() const { return m_ownUserId; }
    void setOwnUserId(const QString &id);
    int count() const { return rowCount(); }

    QVariant data(const QModelIndex &index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

signals:
    void otherUserIdChanged();
    void ownUserIdChanged();
    void countChanged();

private:
    QString creatorAt(int row) const;
    QDate dayAt(int row) const;
    void announceNeighbourRoles();

    int m_creatorRole = -1;
    int m_dateRole = -1;
    int m_statusRole = -1;
    QString m_otherUserId;
    QString m_ownUserId;
    bool m_announcing = false;
};
