#pragma once

#include <QList>
#include <QString>

enum class UpdateKind { insert, update, deletion };

// One entry of a table-change notice: which table changed and how.
struct TableUpdate {
    QString table;
    UpdateKind kind = UpdateKind::insert;

    bool operator==(const TableUpdate &) const = default;
};

using TableUpdates = QList<TableUpdate>;
