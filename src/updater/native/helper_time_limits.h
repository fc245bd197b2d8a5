#pragma once

#include <QtGlobal>

// How long the update helper gives a new version once the folders are
// exchanged: to show its window before the person is told that the update
// is being checked, and to confirm its start before it is stopped and the
// previous version put back. A test build (Debug) takes shorter ones, in
// milliseconds, from the helper's environment, and takes them out of it as
// the helper starts (as HelperStopPoints does):
//
//   QUORVANE_TEST_HELPER_CONFIRM_MS   the time to confirm
//   QUORVANE_TEST_HELPER_NOTICE_MS    the time to the notice
class HelperTimeLimits {
public:
    static constexpr qint64 defaultConfirmationMs = 120000;
    static constexpr qint64 defaultNoticeMs = 15000;

    static void takeFromEnvironment();
    static qint64 confirmationMs();
    static qint64 noticeMs();
};
