#pragma once

#include <QList>
#include <QString>
#include <QVariant>
#include <utility>

// Columns of one record under their SQL names, in column order, each with its
// stored value (a null QVariant stands for NULL).
using ColumnValues = QList<std::pair<QString, QVariant>>;
