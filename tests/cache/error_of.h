#pragma once

#include "core/failures.h"

#include <QString>

// The text of the error a step throws, or an empty text when it throws none.
template <typename F> QString errorOf(F &&action)
{
    try {
        action();
    } catch (const Exception &error) {
        return error.toString();
    }
    return {};
}
