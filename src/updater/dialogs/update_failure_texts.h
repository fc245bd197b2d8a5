#pragma once

#include "updater/core/desktop_update_localization.h"
#include "updater/core/update_state.h"

// The content of the update dialog's failure layout, by what failed and why.
namespace UpdateFailureTexts {

// The cause of a failed state in the dialog's texts, with the version
// concerned: a download without room for it, an update server that cannot
// be reached, release information refused by the check, a download that did
// not match its release, a stage that changed before the hand-off; any other
// failure asks to try again later.
QString content(const UpdateState &failed, const DesktopUpdateLocalization &texts, const QString &version);

} // namespace UpdateFailureTexts
