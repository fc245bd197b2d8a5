#pragma once

#include <QAbstractListModel>
#include <QByteArray>
#include <QHash>
#include <QList>
#include <QVariant>

// The list model behind a holder's list: each row is one value per role, in role
// order from Qt::UserRole + 1. The holder hands it the whole list at every state; only
// what differs reaches the view (changed rows as dataChanged, a new length as a reset),
// so a state that keeps the list leaves the view alone.
class RecordListModel : public QAbstractListModel {
    Q_OBJECT
    Q_PROPERTY(int count READ rowCount NOTIFY countChanged)

public:
    using Row = QList<QVariant>;

    // The names of the roles Qt::UserRole + 1, + 2, ... in that order.
    RecordListModel(QList<QByteArray> roleNames, QObject *parent);

    int rowCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

    // Each row must hold one value per role.
    void setRows(QList<Row> rows);

signals:
    void countChanged();

private:
    QList<QByteArray> m_roleNames;
    QList<Row> m_rows;
};
