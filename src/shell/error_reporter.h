#pragma once

#include "core/logger.h"
#include "shell/breadcrumb_ring.h"
#include "shell/crash_report_store.h"
#include "shell/sentry_dsn.h"
#include "shell/sentry_event.h"
#include "shell/sentry_transaction.h"
#include "shell/sentry_transport.h"

#include <QObject>
#include <QReadWriteLock>
#include <QVariantMap>

#include <exception>
#include <optional>

struct FailedRequestReport;

// The client's error reporting: a trail of the newest 100 breadcrumbs and
// exception reports delivered as envelopes to the project that the DSN names.
// Until `init` runs with a valid DSN it is inert: breadcrumbs are not kept,
// nothing is written and nothing is sent. Bearer tokens are removed from every
// text of every report, and no address in a report carries a person's data
// (Redaction::reportedUrl). One start in ten also sends timings: the time
// spent on each route and each HTTP request, as transactions.
//
// Created, initialised and hooked on the UI thread; breadcrumbs and reports
// may come from any thread. Delivery never blocks the caller: it runs on the
// UI event loop, is tried once, and is skipped while the endpoint's rate
// limit lasts.
class ErrorReporter : public QObject {
    Q_OBJECT

public:
    struct Options {
        // The configuration's "SENTRY_DSN": empty or malformed leaves reporting off.
        QString dsn;
        // The application's version (reports carry the release
        // "quorvane@<version>"); empty takes QCoreApplication's.
        QString version;
        // Where reports of errors that end the process wait for the next
        // start; empty takes "crash-reports" in the application-support folder.
        QString crashReportDirectory;
        // Whether this start sends timings; none decides it once, at `init`,
        // for one start in ten.
        std::optional<bool> sampleTraces;
    };

    static constexpr double traceSampleRate = 0.1;

    explicit ErrorReporter(QObject *parent = nullptr);
    ~ErrorReporter() override;

    // The process-wide reporter, which lives until the process ends.
    static ErrorReporter &instance();

    // Switches reporting on (valid DSN) or off (one debug-output line), drops
    // the trail, and starts delivering the crash reports that earlier runs
    // left; each one is removed once the endpoint accepts it or rejects it
    // for good (4xx), and kept for a later start otherwise.
    void init(Options options);
    bool isEnabled() const;
    bool tracesSampled() const;

    // The categories "http" and "navigation" also give the breadcrumb's type.
    // Levels: "debug", "info", "warning", "error", "fatal".
    void addBreadcrumb(const QString &category, const QString &message,
                       const QString &level = QStringLiteral("info"), const QVariantMap &data = {});
    QList<Breadcrumb> breadcrumbs() const;
    // The person entered a route, named by its name or pattern (never its
    // location). With timings sampled, the time spent on the route before
    // is sent. UI thread only.
    void enterRoute(const QString &route);

    // Each returns the report's event id, or the empty text when reporting is off.
    // A logged error: tag "talker" = "true", context "talker" with "message"
    // (the entry's line) and, for a failed request with a reply, the request keys.
    QString captureLogEntry(const LogEntry &entry);
    // A failed request that the API layer reports: context "http" with the request keys.
    QString captureFailedRequest(const FailedRequestReport &report);
    // An error that nothing caught, for the process's uncaught-error hook.
    QString reportUncaught(std::exception_ptr error);
    // Writes the report of an error that ends the process to the crash-report
    // folder (for the next start to deliver) and returns the file's path;
    // the empty text when reporting is off or the file cannot be written.
    QString writeCrashReport(std::exception_ptr error);

    // Hooks this reporter into the process: the terminate handler (writes the
    // crash report of the exception, then runs the previous handler), the Qt
    // message handler (warnings, criticals and fatals become breadcrumbs, a
    // fatal also a crash report; the previous handler still runs), a
    // breadcrumb for every HTTP exchange, and the sink of failed-request
    // reports. Destroying the reporter unhooks it.
    void installProcessHooks();

    // The breadcrumb level of a log entry's level.
    static QString levelFor(LogLevel level);

signals:
    // One delivery attempt ended (or was skipped for a rate limit).
    void delivered(SentryTransport::Outcome outcome);

private:
    struct Config {
        SentryDsn dsn;
        QString release;
        CrashReportStore store;
        bool tracesSampled = false;
    };
    struct OpenRoute {
        QString name;
        QDateTime entered;
    };

    // The settings, or none when off; with a limit, none also when another
    // thread holds them longer (the process is ending and must not hang).
    std::optional<Config> config(int timeoutMs = -1) const;
    QString capture(SentryEvent event);
    void captureTiming(SentryTransaction transaction);
    void recordHttpTiming(const QByteArray &method, const QUrl &url, std::optional<int> status,
                          const QDateTime &started);
    QString writeFatalReport(SentryEvent event);
    static QJsonObject finished(SentryEvent event, const Config &config, const QList<Breadcrumb> &trail);
    void startDelivery(const QByteArray &envelope, SentryRateLimits::Category category);
    QCoro::Task<> deliverPending(SentryTransport transport, SentryDsn dsn, QStringList paths);

    static void onTerminate();
    static void onQtMessage(QtMsgType type, const QMessageLogContext &context, const QString &message);
    static void onHttpExchange(const QByteArray &method, const QUrl &url, std::optional<int> status,
                               const QDateTime &started);

    mutable QReadWriteLock m_lock;
    std::optional<Config> m_config;
    std::optional<SentryTransport> m_transport;
    BreadcrumbRing m_breadcrumbs;
    std::optional<OpenRoute> m_openRoute;
};
