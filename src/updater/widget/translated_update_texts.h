#pragma once

#include "updater/core/desktop_update_localization.h"

// The update dialogs' texts that the translation tables carry (the eight
// "UPDATER" keys) in the current language; the rest stay unset, so the
// updater's own English texts fill them.
DesktopUpdateLocalization translatedUpdateTexts();
