#pragma once

#include "updater/core/desktop_update_localization.h"

// Every text of the update dialogs from the translation tables ("UPDATER"),
// in the current language.
DesktopUpdateLocalization translatedUpdateTexts();
