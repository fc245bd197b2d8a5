#pragma once

#include <QAbstractListModel>
#include <QByteArray>
#include <QHash>
#include <QList>
#include <QSet>
#include <QStringList>
#include <QVariant>

#include <functional>

// The list model behind a holder's list: each row is one value per role, in role
// order from Qt::UserRole + 1; the first role is the row's key (the record's id).
// The holder hands it the whole list at every state and the model changes by rows:
// rows whose key is gone are removed, rows that moved are moved, new keys are
// inserted and rows whose values differ report dataChanged. It never resets, so a
// page that arrives keeps a scrolled list where it is. A view that reaches the
// model's last row asks for the next page through fetchMore, as Qt's views do.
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

    // Each row must hold one value per role. Rows that share a key are told apart by
    // their order: the n-th row with a key matches the n-th row with it before.
    void setRows(QList<Row> rows);

    // Whether a next page may exist, and what loads it; without them the list has
    // no further pages.
    void setPaging(std::function<bool()> hasMore, std::function<void()> loadNextPage);
    bool canFetchMore(const QModelIndex &parent) const override;
    void fetchMore(const QModelIndex &parent) override;

signals:
    void countChanged();

private:
    void removeRowsNotIn(const QSet<QString> &wanted, QStringList &current);
    void placeRows(const QList<Row> &rows, const QStringList &wanted, QStringList &current);
    // Each row's key as text, with its type and how many earlier rows of the list
    // share it. QVariant has no qHash; the text form is exact for the ids (integers
    // and texts) that the models key by.
    static QStringList keyTextsOf(const QList<Row> &rows);

    QList<QByteArray> m_roleNames;
    QList<Row> m_rows;
    std::function<bool()> m_hasMore;
    std::function<void()> m_loadNextPage;
};
