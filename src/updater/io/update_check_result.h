#pragma once

#include "updater/core/release/release_descriptor.h"
#include "updater/core/release/release_index.h"

#include <memory>

// The identity of one UpdateClient, carried by what it produces.
using UpdateOwnerToken = std::shared_ptr<const int>;

// What a successful check found. Shared between the client and its caller;
// `claimed` is set once, when the result is used to stage.
struct UpdateCheckResult {
    UpdateOwnerToken owner;
    qint64 checkId = 0;
    bool claimed = false;
    ReleaseIndex index;
    ReleaseIndexItem item;
    ReleaseDescriptor descriptor;
};
