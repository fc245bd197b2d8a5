#pragma once

#include "core/moment.h"

#include <QStringList>
#include <optional>

// The text helpers of the update dialogs.
namespace UpdateDialogTexts {

// Replaces the first remaining "{}" by each value in turn; none for an absent template.
std::optional<QString> getLocalizedString(const std::optional<QString> &templateText,
                                          const QStringList &values);
// Bytes in the unit that fits, with exactly two decimals: KB below one MiB,
// MB below one GiB, GB from there (1,572,864 gives "1.50 MB").
QString formatSize(qint64 bytes);
// "2025-03-01 14:05 UTC": the instant in UTC to the minute.
QString formatDesktopUpdateDateTime(const Moment &instant);

} // namespace UpdateDialogTexts
