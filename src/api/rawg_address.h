#pragma once

#include <QString>

// The games database's API address: the optional configuration key
// "RAWG_API_URL", by default https://api.rawg.io. (Its image service's
// address, "RAWG_IMAGE_URL", belongs to resizeRawgImage.)
namespace RawgAddress {

QString apiUrl();

} // namespace RawgAddress
