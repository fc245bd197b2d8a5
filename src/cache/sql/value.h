#pragma once

#include "core/failures.h"

#include <optional>
#include <type_traits>
#include <utility>

// One slot of a partial-update record: absent, or present with a value. For a
// NULL column the slot's type is an optional, so "present with none" (write
// NULL) and "absent" (leave the column alone) stay apart.
template <typename T> class Value {
public:
    Value() = default;

    template <typename U>
    requires(std::is_constructible_v<T, U &&> && !std::is_same_v<std::remove_cvref_t<U>, Value>)
        Value(U &&value)
        : m_value(std::in_place, std::forward<U>(value))
    {
    }

    static Value absent() { return {}; }

    bool present() const { return m_value.has_value(); }

    const T &value() const
    {
        if (!m_value)
            throw StateError(QStringLiteral("Value.absent() holds no value"));
        return *m_value;
    }

    bool operator==(const Value &) const = default;

private:
    std::optional<T> m_value;
};
