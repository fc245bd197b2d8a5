#pragma once

#include <optional>

// The duration chosen in the create-match form. Equality over `minutes`.
struct MatchMinutesState {
    static constexpr int initialMinutes = 30;

    int minutes = initialMinutes;

    MatchMinutesState copyWith(std::optional<int> minutes = std::nullopt) const;
    bool operator==(const MatchMinutesState &) const = default;
};
