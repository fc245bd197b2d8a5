#pragma once

#include <QString>

#include <optional>

// The 600 x 400 crop of a games-database image on its image service, whose
// address is the configuration value "RAWG_IMAGE_URL" (default
// "https://media.rawg.io"). The address is split at "/": screenshots keep the
// "screenshots" folder of the crop service, every other image goes to its
// "games" folder, and only the last two parts are kept. None or the empty
// text gives the empty text; an address of fewer than three parts comes back
// unchanged. Never fails.
QString resizeRawgImage(const std::optional<QString> &address);
