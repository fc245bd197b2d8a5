/*
 * Turns errors, failed requests and timings into sanitized envelopes for the endpoint, or into
 * files when the process is ending. capture and captureTiming copy the settings under m_lock,
 * build the envelope on the calling thread and queue startDelivery on this object's thread, where
 * m_transport is used. The fatal path through writeFatalReport bounds its waits and writes to the
 * crash-report store; deliverPending sends those files after a later init. The process hooks are
 * static functions that find their reporter through the atomic hookedReporter, which is null when
 * none is hooked.
 */
#include "shell/error_reporter.h"

#include "api/failed_request_reporter.h"
#include "api/http_exchange_hook.h"
#include "api/redaction.h"
#include "core/app_paths.h"
#include "core/debug_output.h"
#include "core/failures.h"
#include "shell/http_report_context.h"
#include "shell/message_sanitizer.h"
#include "shell/sentry_envelope.h"
#include "shell/shell_log.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QPointer>
#include <QRandomGenerator>

#include <atomic>
#include <mutex>

namespace {

// Long lines (request bodies) are cut so that a report stays well below the
// endpoint's size limit with a full trail.
constexpr qsizetype longestBreadcrumbMessage = 4096;
// While the process ends, a lock held by a stuck thread must not hang it.
constexpr int endingLockTimeoutMs = 200;

// The handlers receive no pointer of ours, so they look the reporter up here on each call and do
// no reporting when it is null.
std::atomic<ErrorReporter *> hookedReporter{nullptr};
std::terminate_handler previousTerminateHandler = nullptr;
QtMessageHandler previousMessageHandler = nullptr;
// Stops a Qt message raised while another is being recorded from being recorded in turn, without
// end. Being per thread, it does not silence the messages of other threads.
thread_local bool insideMessageHandler = false;

// Holds no reporter of its own: a report that arrives after unhooking finds null and is dropped.
class FailedRequestForwarder : public FailedRequestSink {
public:
    void sendFailedRequest(const FailedRequestReport &report) override
    {
        if (ErrorReporter *reporter = hookedReporter.load())
            reporter->captureFailedRequest(report);
    }
};

// The type inside an exception_ptr shows only by rethrowing it. Anything but an HttpFailure, a
// null pointer included, gives none, and no exception leaves the function.
std::optional<HttpFailure> httpFailureOf(const std::exception_ptr &error)
{
    if (!error)
        return std::nullopt;
    try {
        std::rethrow_exception(error);
    } catch (const HttpFailure &failure) {
        return failure;
    } catch (...) {
    }
    return std::nullopt;
}

QString levelOf(QtMsgType type)
{
    switch (type) {
    case QtFatalMsg:
        return QStringLiteral("fatal");
    case QtCriticalMsg:
        return QStringLiteral("error");
    case QtWarningMsg:
        return QStringLiteral("warning");
    default:
        return QStringLiteral("info");
    }
}

} // namespace

ErrorReporter::ErrorReporter(QObject *parent)
    : QObject(parent)
{
}

ErrorReporter::~ErrorReporter()
{
    ErrorReporter *self = this;
    // Unhooks only while this is still the hooked reporter; if a later one took over, its witness
    // and sink stay. On failure the exchange overwrites its first argument, hence the local copy
    // of `this`.
    if (hookedReporter.compare_exchange_strong(self, nullptr)) {
        HttpExchangeHook::setWitness({});
        FailedRequestReporter::setSink(nullptr);
    }
}

ErrorReporter &ErrorReporter::instance()
{
    // Never destroyed: the process hooks may run while static objects go away.
    static ErrorReporter *reporter = new ErrorReporter;
    return *reporter;
}

void ErrorReporter::init(Options options)
{
    // Done before the DSN is parsed, so the trail is dropped whether reporting goes on or off, and
    // no route timing spans two configurations.
    m_breadcrumbs.clear();
    m_openRoute.reset();
    const std::optional<SentryDsn> dsn = SentryDsn::parse(options.dsn);
    if (!dsn) {
        {
            QWriteLocker lock(&m_lock);
            m_config.reset();
        }
        // A delivery that was queued before the switch-off finds no transport and ends quietly in
        // startDelivery.
        m_transport.reset();
        DebugOutput::write(
            shellLog(), options.dsn.trimmed().isEmpty()
                            ? QStringLiteral("Error reporting is off: no SENTRY_DSN is configured.")
                            : QStringLiteral("Error reporting is off: SENTRY_DSN is not a valid address."));
        return;
    }
    const QString version =
        options.version.isEmpty() ? QCoreApplication::applicationVersion() : options.version;
    const QString directory = options.crashReportDirectory.isEmpty()
                                  ? AppPaths::applicationSupportDirectory() + QStringLiteral("/crash-reports")
                                  : options.crashReportDirectory;
    // An explicit choice wins. Otherwise a single draw from 0 up to 1 settles it until the next
    // init: 0.07 sends timings, 0.4 does not.
    const bool sampled = options.sampleTraces
                             ? *options.sampleTraces
                             : QRandomGenerator::global()->generateDouble() < traceSampleRate;
    const Config settings{*dsn, QStringLiteral("quorvane@") + version, CrashReportStore(directory), sampled};
    m_transport.emplace(*dsn, version);
    {
        // The settings are complete by now, so other threads wait for no more than the assignment.
        QWriteLocker lock(&m_lock);
        m_config = settings;
    }
    const QStringList pending = settings.store.pending();
    if (!pending.isEmpty())
        QCoro::connect(deliverPending(*m_transport, *dsn, pending), this, [] {});
}

bool ErrorReporter::isEnabled() const
{
    QReadLocker lock(&m_lock);
    return m_config.has_value();
}

bool ErrorReporter::tracesSampled() const
{
    QReadLocker lock(&m_lock);
    return m_config && m_config->tracesSampled;
}

std::optional<ErrorReporter::Config> ErrorReporter::config(int timeoutMs) const
{
    // A negative timeout waits as long as it takes. None can mean off or not obtained in time, and
    // callers treat both as off. They get a copy, so no lock is held while they build or write a
    // report.
    if (!m_lock.tryLockForRead(timeoutMs))
        return std::nullopt;
    std::optional<Config> copy = m_config;
    m_lock.unlock();
    return copy;
}

void ErrorReporter::addBreadcrumb(const QString &category, const QString &message, const QString &level,
                                  const QVariantMap &data)
{
    if (!isEnabled())
        return;
    // The text is cut before it is sanitized, which bounds the work on a huge body. `data` is kept
    // as given and sanitized by `finished` with the whole report.
    m_breadcrumbs.add({QDateTime::currentDateTime(), category,
                       MessageSanitizer::sanitize(message.left(longestBreadcrumbMessage)), level, data});
}

QList<Breadcrumb> ErrorReporter::breadcrumbs() const
{
    return m_breadcrumbs.snapshot();
}

void ErrorReporter::enterRoute(const QString &route)
{
    if (!tracesSampled())
        return;
    const QDateTime now = QDateTime::currentDateTimeUtc();
    // A route is sent when the next one is entered, as its end is unknown until then. Entering A
    // at 10:00:00 and B at 10:00:12 sends A with twelve seconds and opens B; the first route
    // entered sends nothing.
    if (m_openRoute) {
        SentryTransaction transaction;
        transaction.op = QStringLiteral("navigation");
        transaction.name = m_openRoute->name;
        transaction.source = QStringLiteral("route");
        transaction.start = m_openRoute->entered;
        transaction.end = now;
        captureTiming(std::move(transaction));
    }
    m_openRoute = OpenRoute{route, now};
}

void ErrorReporter::recordHttpTiming(const QByteArray &method, const QUrl &url, std::optional<int> status,
                                     const QDateTime &started)
{
    if (!tracesSampled())
        return;
    // The query is removed first, so neither the transaction's name nor its data carries one.
    const QString address = Redaction::reportedUrl(url.adjusted(QUrl::RemoveQuery));
    SentryTransaction transaction;
    transaction.op = QStringLiteral("http.client");
    transaction.name = QString::fromLatin1(method) + QLatin1Char(' ') + address;
    transaction.source = QStringLiteral("url");
    transaction.start = started;
    transaction.end = QDateTime::currentDateTimeUtc();
    transaction.status = SentryTransaction::statusOf(status);
    transaction.data = {{QStringLiteral("http.method"), QString::fromLatin1(method)},
                        {QStringLiteral("url"), address}};
    // Without a reply there is no status, and the key is left out rather than filled with a
    // made-up number.
    if (status)
        transaction.data.insert(QStringLiteral("http.status_code"), *status);
    captureTiming(std::move(transaction));
}

void ErrorReporter::captureTiming(SentryTransaction transaction)
{
    const std::optional<Config> settings = config();
    if (!settings)
        return;
    transaction.release = settings->release;
    const QJsonObject payload = MessageSanitizer::sanitize(QJsonValue(transaction.toJson())).toObject();
    const QByteArray envelope =
        SentryEnvelope::forTransaction(payload, settings->dsn, QDateTime::currentDateTimeUtc());
    // Timings can be recorded on any thread, while m_transport is used on this object's thread
    // alone. The envelope is captured by value because this call returns before it is sent.
    QMetaObject::invokeMethod(
        this, [this, envelope] { startDelivery(envelope, SentryRateLimits::Category::transaction); },
        Qt::QueuedConnection);
}

QString ErrorReporter::levelFor(LogLevel level)
{
    switch (level) {
    case LogLevel::error:
        return QStringLiteral("error");
    case LogLevel::warning:
        return QStringLiteral("warning");
    // A critical log entry counts as fatal, unlike Qt's critical message, which levelOf maps to
    // "error".
    case LogLevel::critical:
        return QStringLiteral("fatal");
    case LogLevel::debug:
        return QStringLiteral("debug");
    default:
        return QStringLiteral("info");
    }
}

QString ErrorReporter::captureLogEntry(const LogEntry &entry)
{
    const QString message = MessageSanitizer::sanitize(entry.formatted());
    SentryEvent event;
    event.level = levelFor(entry.level);
    event.logger = QStringLiteral("talker");
    event.mechanism = QStringLiteral("logger");
    // An attached exception supplies type and value; without one the log line itself stands in as
    // the exception's value, so the report still has a text.
    if (entry.error) {
        event.setException(entry.error);
    } else {
        event.exceptionType = QStringLiteral("Exception");
        event.exceptionValue = message;
    }
    QJsonObject context{{QStringLiteral("message"), message}};
    if (const auto failure = httpFailureOf(entry.error)) {
        if (const auto keys = HttpReportContext::fromFailure(*failure)) {
            // Inserting replaces an equal key, so a request key called "message" would win over
            // the log line. captureFailedRequest inserts its message last, and there the message
            // wins.
            for (auto it = keys->begin(); it != keys->end(); ++it)
                context.insert(it.key(), it.value());
        }
    }
    event.tags.insert(QStringLiteral("talker"), QStringLiteral("true"));
    event.contexts.insert(QStringLiteral("talker"), context);
    return capture(std::move(event));
}

QString ErrorReporter::captureFailedRequest(const FailedRequestReport &report)
{
    const QString message =
        QStringLiteral("%1 %2 failed with status %3").arg(report.method, report.url).arg(report.status);
    SentryEvent event;
    event.logger = QStringLiteral("http");
    event.mechanism = QStringLiteral("http");
    event.exceptionType = QStringLiteral("HttpFailure");
    event.exceptionValue = message;
    QJsonObject context = HttpReportContext::fromReport(report);
    context.insert(QStringLiteral("message"), message);
    event.contexts.insert(QStringLiteral("http"), context);
    return capture(std::move(event));
}

// Goes through capture, so it needs an event loop that keeps running. An error that ends the
// process belongs in writeCrashReport instead.
QString ErrorReporter::reportUncaught(std::exception_ptr error)
{
    SentryEvent event;
    event.logger = QStringLiteral("uncaught");
    event.mechanism = QStringLiteral("uncaught");
    event.handled = false;
    event.setException(error);
    return capture(std::move(event));
}

QString ErrorReporter::writeCrashReport(std::exception_ptr error)
{
    SentryEvent event;
    event.level = QStringLiteral("fatal");
    event.logger = QStringLiteral("terminate");
    event.mechanism = QStringLiteral("terminate");
    event.handled = false;
    // terminate also runs without an exception, for example when a joinable std::thread is
    // destroyed.
    if (error) {
        event.setException(error);
    } else {
        event.exceptionType = QStringLiteral("std::terminate");
        event.exceptionValue = QStringLiteral("terminate called without an active exception");
    }
    return writeFatalReport(std::move(event));
}

QString ErrorReporter::writeFatalReport(SentryEvent event)
{
    // Waits a limited time for the settings and gives up with an empty path, because the thread
    // that holds the lock may never release it.
    const std::optional<Config> settings = config(endingLockTimeoutMs);
    if (!settings)
        return {};
    const QJsonObject report =
        finished(std::move(event), *settings, m_breadcrumbs.snapshotWithin(endingLockTimeoutMs));
    // Written to disk instead of sent, since the event loop that delivery depends on may not run
    // again.
    return settings->store.write(report);
}

QJsonObject ErrorReporter::finished(SentryEvent event, const Config &config, const QList<Breadcrumb> &trail)
{
    event.release = config.release;
    event.breadcrumbs = trail;
    // Sanitized last, on the assembled JSON, so that exception texts, contexts and breadcrumb data
    // all pass through it. A field added to the event before this step is covered as well.
    return MessageSanitizer::sanitize(QJsonValue(event.toJson())).toObject();
}

QString ErrorReporter::capture(SentryEvent event)
{
    const std::optional<Config> settings = config();
    if (!settings)
        return {};
    // Taken before the event is moved away on the next line. The id tells the caller that the
    // report was queued, not that it arrived; the outcome comes with `delivered`.
    const QString eventId = event.eventId;
    const QJsonObject report = finished(std::move(event), *settings, m_breadcrumbs.snapshot());
    const QByteArray envelope =
        SentryEnvelope::forEvent(report, settings->dsn, QDateTime::currentDateTimeUtc());
    // Delivered later on this object's thread, never inside the caller's call
    // (which may be a logging call, or run on another thread).
    QMetaObject::invokeMethod(
        this, [this, envelope] { startDelivery(envelope, SentryRateLimits::Category::error); },
        Qt::QueuedConnection);
    return eventId;
}

void ErrorReporter::startDelivery(const QByteArray &envelope, SentryRateLimits::Category category)
{
    // Reporting may have been switched off between the queueing and this call.
    if (!m_transport)
        return;
    // A task that ends without suspending does not reach QCoro::connect's callback.
    if (m_transport->isRateLimited(category)) {
        emit delivered(SentryTransport::Outcome::rateLimited);
        return;
    }
    QCoro::connect(m_transport->send(envelope, category), this,
                   [this](SentryTransport::Outcome outcome) { emit delivered(outcome); });
}

// Transport, DSN and paths are taken by value, so they live in the coroutine and survive a new
// init or the reporter's destruction during a send.
QCoro::Task<> ErrorReporter::deliverPending(SentryTransport transport, SentryDsn dsn, QStringList paths)
{
    const QPointer<ErrorReporter> self(this);
    for (const QString &path : std::as_const(paths)) {
        const std::optional<QJsonObject> report = CrashReportStore::read(path);
        if (!report) {
            DebugOutput::write(shellLog(),
                               QStringLiteral("Error reporting dropped an unreadable crash report: ") +
                                   QFileInfo(path).fileName());
            // Left in place, the file would be met and dropped again at every start.
            CrashReportStore::remove(path);
            continue;
        }
        const SentryTransport::Outcome outcome =
            co_await transport.send(SentryEnvelope::forEvent(*report, dsn, QDateTime::currentDateTimeUtc()));
        // Settled before `self` is checked: a report accepted while the reporter was being
        // destroyed is still removed and not sent twice. If the first of three files is accepted
        // and the second fails, the first is gone and the other two stay.
        if (outcome == SentryTransport::Outcome::accepted || outcome == SentryTransport::Outcome::rejected)
            CrashReportStore::remove(path);
        if (self)
            emit self->delivered(outcome);
        // The rest waits for a later start rather than a retry now.
        if (!self || outcome == SentryTransport::Outcome::rateLimited ||
            outcome == SentryTransport::Outcome::failed)
            co_return;
    }
}

void ErrorReporter::installProcessHooks()
{
    // Stored before the handlers go in, so that their first call already finds the reporter.
    hookedReporter.store(this);
    static std::once_flag installed;
    // A second installation would save our own handlers as the previous ones, and each would then
    // call itself forever.
    std::call_once(installed, [] {
        previousTerminateHandler = std::set_terminate(&ErrorReporter::onTerminate);
        previousMessageHandler = qInstallMessageHandler(&ErrorReporter::onQtMessage);
    });
    // Set on each call, outside the once-block, because the destructor of a hooked reporter clears
    // both.
    HttpExchangeHook::setWitness(&ErrorReporter::onHttpExchange);
    FailedRequestReporter::setSink(std::make_shared<FailedRequestForwarder>());
}

void ErrorReporter::onTerminate()
{
    static std::atomic_flag reporting = ATOMIC_FLAG_INIT;
    // The flag is never cleared: a second terminate, from another thread or from the writing
    // itself, skips the report and goes on to the previous handler.
    if (!reporting.test_and_set()) {
        if (ErrorReporter *reporter = hookedReporter.load()) {
            // An error while writing the report is swallowed, so that the previous handler still
            // gets its turn.
            try {
                reporter->writeCrashReport(std::current_exception());
            } catch (...) {
            }
        }
    }
    if (previousTerminateHandler)
        previousTerminateHandler();
    // A terminate handler must not return; this ends the process if there is no previous handler
    // or it comes back.
    std::abort();
}

void ErrorReporter::onQtMessage(QtMsgType type, const QMessageLogContext &context, const QString &message)
{
    ErrorReporter *reporter = hookedReporter.load();
    // Our own categories carry the debug output and the loggers' console copies;
    // those lines reach error reporting through the loggers' observers, if at all.
    const bool ours = context.category && qstrncmp(context.category, "quorvane.", 9) == 0;
    // The 9 above is the length of "quorvane." with its dot. Debug and info messages of Qt are
    // passed on but leave no breadcrumb.
    const bool reported = !ours && (type == QtWarningMsg || type == QtCriticalMsg || type == QtFatalMsg);
    if (reporter && reported && !insideMessageHandler) {
        insideMessageHandler = true;
        QVariantMap data;
        // "default" is the category of a plain qWarning and would tell the reader nothing.
        if (context.category && qstrcmp(context.category, "default") != 0)
            data.insert(QStringLiteral("category"), QString::fromUtf8(context.category));
        reporter->addBreadcrumb(QStringLiteral("qt"), message, levelOf(type), data);
        // Qt aborts once the handler returns from a fatal message, so the report has to be on disk
        // before that. The breadcrumb was added first, which puts the fatal message into the
        // report's trail too.
        if (type == QtFatalMsg) {
            SentryEvent event;
            event.level = QStringLiteral("fatal");
            event.logger = QStringLiteral("qt");
            event.mechanism = QStringLiteral("qFatal");
            event.handled = false;
            event.exceptionType = QStringLiteral("qFatal");
            event.exceptionValue = message;
            reporter->writeFatalReport(std::move(event));
        }
        insideMessageHandler = false;
    }
    // Runs for every message, recorded or not, so the usual log output stays as it was.
    if (previousMessageHandler)
        previousMessageHandler(type, context, message);
}

void ErrorReporter::onHttpExchange(const QByteArray &method, const QUrl &url, std::optional<int> status,
                                   const QDateTime &started)
{
    ErrorReporter *reporter = hookedReporter.load();
    if (!reporter)
        return;
    QVariantMap data{{QStringLiteral("method"), QString::fromLatin1(method)},
                     {QStringLiteral("url"), Redaction::reportedUrl(url)}};
    if (status)
        data.insert(QStringLiteral("status_code"), *status);
    // No status means that no reply came, which counts as an error like a 503. A 404 is a warning,
    // and a 200 or 304 is info.
    const QString level = !status || *status >= 500 ? QStringLiteral("error")
                          : *status >= 400          ? QStringLiteral("warning")
                                                    : QStringLiteral("info");
    // The message stays empty because method, address and status travel in the data. Both calls
    // check for themselves whether reporting or sampling is on.
    reporter->addBreadcrumb(QStringLiteral("http"), {}, level, data);
    reporter->recordHttpTiming(method, url, status, started);
}
