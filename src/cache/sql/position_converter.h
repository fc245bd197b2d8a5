#pragma once

#include "core/failures.h"
#include "models/enumerations.h"

// Stores an enumeration value as its zero-based position in the declared order
// and reads a position back; a position outside the order fails the read.
template <typename E> class PositionConverter {
public:
    static qint64 toSql(E value) { return EnumInfo::position(value); }

    static E fromSql(qint64 position) {
        const auto value = EnumInfo::atPosition<E>(position);
        if (!value)
            throw RangeError(QStringLiteral("Invalid value: Not in inclusive range 0..%1: %2")
                                 .arg(EnumInfo::count<E>() - 1)
                                 .arg(position));
        return *value;
    }
};
