#include "state/record_list_model.h"

#include <QHash>
#include <QSet>
#include <QStringList>

RecordListModel::RecordListModel(QList<QByteArray> roleNames, QObject *parent)
    : QAbstractListModel(parent)
    , m_roleNames(std::move(roleNames))
{
}

int RecordListModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : static_cast<int>(m_rows.size());
}

QVariant RecordListModel::data(const QModelIndex &index, int role) const
{
    const int column = role - (Qt::UserRole + 1);
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid) ||
        column < 0 || column >= m_roleNames.size()) {
        return {};
    }
    return m_rows.at(index.row()).value(column);
}

QHash<int, QByteArray> RecordListModel::roleNames() const
{
    QHash<int, QByteArray> names;
    for (int i = 0; i < m_roleNames.size(); ++i) {
        names.insert(Qt::UserRole + 1 + i, m_roleNames.at(i));
    }
    return names;
}

void RecordListModel::setPaging(std::function<bool()> hasMore, std::function<void()> loadNextPage)
{
    m_hasMore = std::move(hasMore);
    m_loadNextPage = std::move(loadNextPage);
}

bool RecordListModel::canFetchMore(const QModelIndex &parent) const
{
    return !parent.isValid() && m_hasMore && m_loadNextPage && m_hasMore();
}

void RecordListModel::fetchMore(const QModelIndex &parent)
{
    if (canFetchMore(parent))
        m_loadNextPage();
}

QStringList RecordListModel::keyTextsOf(const QList<Row> &rows)
{
    QStringList texts;
    texts.reserve(rows.size());
    QHash<QString, int> seen;
    for (const Row &row : rows) {
        const QVariant key = row.value(0);
        const QString text = QString::number(key.typeId()) + u':' + key.toString();
        texts.append(text + u'#' + QString::number(seen[text]++));
    }
    return texts;
}

void RecordListModel::setRows(QList<Row> rows)
{
    const qsizetype before = m_rows.size();
    // The key texts of both lists are made once; `current` follows m_rows through
    // every removal, insertion and move.
    const QStringList wanted = keyTextsOf(rows);
    QStringList current = keyTextsOf(m_rows);
    removeRowsNotIn(QSet<QString>(wanted.cbegin(), wanted.cend()), current);
    placeRows(rows, wanted, current);
    if (m_rows.size() != before) {
        emit countChanged();
    }
}

void RecordListModel::removeRowsNotIn(const QSet<QString> &wanted, QStringList &current)
{
    // From the end, so the indexes of the rows still to look at stay valid; a run of
    // neighbouring rows goes in one removal.
    int row = static_cast<int>(current.size()) - 1;
    while (row >= 0) {
        if (wanted.contains(current.at(row))) {
            --row;
            continue;
        }
        const int last = row;
        while (row >= 0 && !wanted.contains(current.at(row))) {
            --row;
        }
        beginRemoveRows({}, row + 1, last);
        m_rows.remove(row + 1, last - row);
        current.remove(row + 1, last - row);
        endRemoveRows();
    }
}

void RecordListModel::placeRows(const QList<Row> &rows, const QStringList &wanted, QStringList &current)
{
    // Every row left in m_rows has its key in `rows`; walk the wanted order and bring
    // each row to its place by a move, or insert it when it is new, so that a page
    // appended or a row added at the top costs one pass.
    const QSet<QString> present(current.cbegin(), current.cend());
    for (int target = 0; target < rows.size(); ++target) {
        if (!present.contains(wanted.at(target))) {
            // A run of new neighbours (a page) goes in as one insertion, so a view
            // lays itself out once for it.
            int last = target;
            while (last + 1 < rows.size() && !present.contains(wanted.at(last + 1)))
                ++last;
            beginInsertRows({}, target, last);
            for (int row = target; row <= last; ++row) {
                m_rows.insert(row, rows.at(row));
                current.insert(row, wanted.at(row));
            }
            endInsertRows();
            target = last;
            continue;
        }
        const int found = static_cast<int>(current.indexOf(wanted.at(target), target));
        if (found != target) {
            beginMoveRows({}, found, found, {}, target);
            m_rows.move(found, target);
            current.move(found, target);
            endMoveRows();
        }
        if (m_rows.at(target) != rows.at(target)) {
            m_rows[target] = rows.at(target);
            emit dataChanged(index(target), index(target));
        }
    }
}
