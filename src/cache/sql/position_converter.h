#pragma once

#include "core/failures.h"
#include "models/enumerations.h"

// Stores an enumeration value as its zero-based position in the declared order
// and reads a position back; a position outside the order fails the read.
template <typename E> class PositionConverter {
public:
    static qint64 toSql(E value) { return EnumInfo::position(value); }

    static E fromSql(qint64 position)
    {
        // Every enum column of every row read passes here: the count is looked up once.
        static const int count = EnumInfo::count<E>();
        if (position < 0 || position >= count)
            throw RangeError(QStringLiteral("Invalid value: Not in inclusive range 0..%1: %2")
                                 .arg(count - 1)
                                 .arg(position));
        return static_cast<E>(position);
    }
};
