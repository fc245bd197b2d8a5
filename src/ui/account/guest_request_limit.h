#pragma once

#include "api/http_client.h"

#include <chrono>

// How long a guest form waits for the service before it ends with the network
// alert and takes input again.
inline constexpr std::chrono::seconds guestRequestLimit{15};

inline HttpClientOptions guestRequestOptions()
{
    return {guestRequestLimit, guestRequestLimit, guestRequestLimit};
}
