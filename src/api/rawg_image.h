#pragma once

#include <QString>

#include <optional>

// The games database's addresses: its API ("RAWG_API_URL", by default
// https://api.rawg.io) and its image service ("RAWG_IMAGE_URL", by default
// https://media.rawg.io), both optional configuration keys.
namespace RawgAddress {

QString apiUrl();
QString imageUrl();

} // namespace RawgAddress

// A games-database image address turned into its 600 x 400 crop on the image
// service: none or empty gives the empty text; an address of fewer than three
// "/"-separated parts comes back unchanged; otherwise the crop of the
// "screenshots" or "games" family with the last two parts. Never fails.
QString resizeRawgImage(const std::optional<QString> &address);
