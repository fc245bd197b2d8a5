#pragma once

#include "ui/components/toasts.h"

#include <QStringList>

#include <optional>

// The texts of the toasts standing in the window, oldest first; only those of
// one kind when it is given.
inline QStringList toastTexts(std::optional<Toasts::Kind> kind = std::nullopt)
{
    QStringList texts;
    const Toasts &toasts = Toasts::instance();
    for (int row = 0; row < toasts.rowCount(); ++row) {
        const QModelIndex index = toasts.index(row);
        if (!kind || index.data(Toasts::KindRole).toInt() == *kind)
            texts << index.data(Toasts::TextRole).toString();
    }
    return texts;
}

inline QStringList errorToastTexts()
{
    return toastTexts(Toasts::Error);
}
