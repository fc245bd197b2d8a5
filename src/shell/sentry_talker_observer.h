#pragma once

#include "core/logger.h"

class ErrorReporter;

// The start-up logger's observer: every log line becomes a breadcrumb of
// category "talker" (level by the entry's: critical gives "fatal"), and every
// entry that carries an error becomes an exception report. Bearer tokens are
// removed from both. Lines logged before error reporting is initialised leave
// no trace.
class SentryTalkerObserver : public LoggerObserver {
public:
    // The reporter must outlive the observer.
    explicit SentryTalkerObserver(ErrorReporter &reporter);
    SentryTalkerObserver();

    void onLog(const LogEntry &entry) override;
    void onError(const LogEntry &entry) override;

private:
    ErrorReporter &m_reporter;
};
