#pragma once

#include "ui/components/toasts.h"

#include <QStringList>

// The texts of the error toasts standing in the window, oldest first.
inline QStringList errorToastTexts()
{
    QStringList texts;
    const Toasts &toasts = Toasts::instance();
    for (int row = 0; row < toasts.rowCount(); ++row) {
        const QModelIndex index = toasts.index(row);
        if (index.data(Toasts::KindRole).toInt() == Toasts::Error)
            texts << index.data(Toasts::TextRole).toString();
    }
    return texts;
}
