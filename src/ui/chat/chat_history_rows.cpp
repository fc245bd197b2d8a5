/*
 * Adds roles computed from neighbouring rows on top of a message list, without copying it. Setting
 * a source looks up its creator, date and status roles, which data then uses to compare a row with
 * the one before or after it. As a row change can alter the answers of its neighbours, inserts,
 * removals and moves queue one dataChanged for all rows; a changed user id sends it directly.
 */
#include "ui/chat/chat_history_rows.h"

#include <QDateTime>

ChatHistoryRows::ChatHistoryRows(QObject *parent)
    : QIdentityProxyModel(parent)
{
    connect(this, &QAbstractProxyModel::sourceModelChanged, this, [this] {
        const QHash<int, QByteArray> names =
            sourceModel() ? sourceModel()->roleNames() : QHash<int, QByteArray>();
        // Found by name, so the source may number its roles as it likes; -1 marks a name it does
        // not have.
        m_creatorRole = names.key("creator", -1);
        m_dateRole = names.key("date", -1);
        m_statusRole = names.key("status", -1);
        emit countChanged();
    });
    // Queued: views that connected after this model must first take in the new rows,
    // or the neighbour roles would land on the rows' old places. Changes that come
    // together share one announcement.
    const auto rowsChanged = [this] {
        emit countChanged();
        // Three inserts before the event loop runs again give three countChanged signals but one
        // queued announcement.
        if (m_announcing)
            return;
        m_announcing = true;
        QMetaObject::invokeMethod(this, &ChatHistoryRows::announceNeighbourRoles, Qt::QueuedConnection);
    };
    connect(this, &QAbstractItemModel::rowsInserted, this, rowsChanged);
    connect(this, &QAbstractItemModel::rowsRemoved, this, rowsChanged);
    connect(this, &QAbstractItemModel::rowsMoved, this, rowsChanged);
    connect(this, &QAbstractItemModel::modelReset, this, &ChatHistoryRows::countChanged);
}

void ChatHistoryRows::setOtherUserId(const QString &id)
{
    if (id == m_otherUserId)
        return;
    m_otherUserId = id;
    emit otherUserIdChanged();
    // Needs no queueing: no row has changed place, only the answer of MineRole.
    announceNeighbourRoles();
}

void ChatHistoryRows::setOwnUserId(const QString &id)
{
    if (id == m_ownUserId)
        return;
    m_ownUserId = id;
    emit ownUserIdChanged();
    announceNeighbourRoles();
}

QString ChatHistoryRows::creatorAt(int row) const
{
    return QIdentityProxyModel::data(index(row, 0), m_creatorRole).toString();
}

QDate ChatHistoryRows::dayAt(int row) const
{
    return QIdentityProxyModel::data(index(row, 0), m_dateRole).toDateTime().toLocalTime().date();
}

QVariant ChatHistoryRows::data(const QModelIndex &index, int role) const
{
    // Lower roles go to the source untouched. A source role numbered like one of the added roles
    // would be hidden by it.
    if (!index.isValid() || role < FirstOfRunRole)
        return QIdentityProxyModel::data(index, role);
    const int row = index.row();
    const int last = rowCount() - 1;
    switch (role) {
    case FirstOfRunRole:
        // Row + 1 is the older neighbour, and the test for the last row keeps it inside the model.
        // With creators A, A, B in rows 0 to 2, firstOfRun is true for rows 1 and 2, lastOfRun for
        // rows 0 and 2.
        return row == last || creatorAt(row) != creatorAt(row + 1);
    case LastOfRunRole:
        return row == 0 || creatorAt(row) != creatorAt(row - 1);
    case DayHeaderRole:
        // The oldest loaded row has a header only for now: it loses it when an older page brings a
        // message of the same day.
        return row == last || dayAt(row) != dayAt(row + 1);
    case MineRole:
        return m_otherUserId.isEmpty() ? creatorAt(row) == m_ownUserId : creatorAt(row) != m_otherUserId;
    case StatusCodeRole:
        return QIdentityProxyModel::data(index, m_statusRole).toInt();
    default:
        return QIdentityProxyModel::data(index, role);
    }
}

QHash<int, QByteArray> ChatHistoryRows::roleNames() const
{
    QHash<int, QByteArray> names = QIdentityProxyModel::roleNames();
    names.insert(FirstOfRunRole, "firstOfRun");
    names.insert(LastOfRunRole, "lastOfRun");
    names.insert(DayHeaderRole, "dayHeader");
    names.insert(MineRole, "mine");
    names.insert(StatusCodeRole, "statusCode");
    return names;
}

void ChatHistoryRows::announceNeighbourRoles()
{
    // Cleared before the signal, so a row change made by one of its receivers can queue a new
    // announcement.
    m_announcing = false;
    if (rowCount() == 0)
        return;
    emit dataChanged(index(0, 0), index(rowCount() - 1, 0),
                     {FirstOfRunRole, LastOfRunRole, DayHeaderRole, MineRole});
}
