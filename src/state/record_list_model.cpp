#include "state/record_list_model.h"

#include <QHash>
#include <QSet>
#include <QStringList>

namespace {

using Key = QPair<QVariant, int>;

// QVariant has no qHash; keys are compared by their text form and type, which is exact
// for the ids (integers and texts) that the models key by.
QString keyText(const Key &key)
{
    return QString::number(key.first.typeId()) + u':' + key.first.toString() + u'#' + QString::number(key.second);
}

} // namespace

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

QList<QPair<QVariant, int>> RecordListModel::keysOf(const QList<Row> &rows)
{
    QList<Key> keys;
    keys.reserve(rows.size());
    QHash<QString, int> seen;
    for (const Row &row : rows) {
        const QVariant key = row.value(0);
        const QString text = QString::number(key.typeId()) + u':' + key.toString();
        keys.append({key, seen[text]++});
    }
    return keys;
}

void RecordListModel::setRows(QList<Row> rows)
{
    const qsizetype before = m_rows.size();
    removeRowsNotIn(rows);
    placeRows(rows);
    if (m_rows.size() != before) {
        emit countChanged();
    }
}

void RecordListModel::removeRowsNotIn(const QList<Row> &rows)
{
    QSet<QString> wanted;
    for (const Key &key : keysOf(rows)) {
        wanted.insert(keyText(key));
    }
    const QList<Key> current = keysOf(m_rows);
    // From the end, so the indexes of the rows still to look at stay valid; a run of
    // neighbouring rows goes in one removal.
    int row = static_cast<int>(current.size()) - 1;
    while (row >= 0) {
        if (wanted.contains(keyText(current.at(row)))) {
            --row;
            continue;
        }
        const int last = row;
        while (row >= 0 && !wanted.contains(keyText(current.at(row)))) {
            --row;
        }
        beginRemoveRows({}, row + 1, last);
        m_rows.remove(row + 1, last - row);
        endRemoveRows();
    }
}

void RecordListModel::placeRows(const QList<Row> &rows)
{
    // Every row left in m_rows has its key in `rows`; walk the wanted order and bring
    // each row to its place by a move, or insert it when it is new. The key texts of
    // m_rows are kept beside it so that a page appended or a row added at the top
    // costs one pass.
    QStringList current;
    current.reserve(m_rows.size());
    for (const Key &key : keysOf(m_rows)) {
        current.append(keyText(key));
    }
    const QSet<QString> present(current.cbegin(), current.cend());
    const QList<Key> wantedKeys = keysOf(rows);
    for (int target = 0; target < rows.size(); ++target) {
        const QString wanted = keyText(wantedKeys.at(target));
        if (!present.contains(wanted)) {
            // A run of new neighbours (a page) goes in as one insertion, so a view
            // lays itself out once for it.
            int last = target;
            while (last + 1 < rows.size() && !present.contains(keyText(wantedKeys.at(last + 1))))
                ++last;
            beginInsertRows({}, target, last);
            for (int row = target; row <= last; ++row) {
                m_rows.insert(row, rows.at(row));
                current.insert(row, keyText(wantedKeys.at(row)));
            }
            endInsertRows();
            target = last;
            continue;
        }
        const int found = static_cast<int>(current.indexOf(wanted, target));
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
