/*
 * Turns a message and an optional exception into a LogEntry and passes it on in a fixed order:
 * debug output, history, observers. The level methods and handle() all end in log(), the one place
 * where an entry is created and its message shortened. describeError() supplies the error text for
 * both handle() and the formatted line.
 */
#include "core/logger.h"

#include "core/core_log.h"
#include "core/debug_output.h"
#include "core/failures.h"

// Rethrows the error to learn its type. Exception must be caught before std::exception, its base,
// or toString() would be bypassed and the prefix lost.
QString describeError(const std::exception_ptr &error)
{
    if (!error)
        return {};
    try {
        std::rethrow_exception(error);
    } catch (const Exception &e) {
        return e.toString();
    } catch (const std::exception &e) {
        return QString::fromUtf8(e.what());
    } catch (...) {
        return QStringLiteral("unknown error");
    }
}

QString LogEntry::errorText() const
{
    return describeError(error);
}

QString LogEntry::formatted() const
{
    // One arg() call fills all three places, so a "%1" in the message stays as written. An example
    // is "[error] | 14:03:09 007 | text".
    QString line = QStringLiteral("[%1] | %2 | %3")
                       .arg(Logger::levelName(level), time.toString(QStringLiteral("HH:mm:ss zzz")), message);
    const QString err = errorText();
    // handle() without a message uses the error's own text as the message; the comparison keeps
    // that text from appearing twice.
    if (!err.isEmpty() && err != message)
        line += QLatin1Char('\n') + err;
    return line;
}

namespace {

QtMsgType messageTypeOf(LogLevel level)
{
    switch (level) {
    case LogLevel::debug:
        return QtDebugMsg;
    case LogLevel::info:
        return QtInfoMsg;
    case LogLevel::warning:
        return QtWarningMsg;
    // Both levels share one Qt type, so a console filter cannot tell them apart; the level name in
    // the line still does.
    case LogLevel::error:
    case LogLevel::critical:
        return QtCriticalMsg;
    }
    return QtDebugMsg;
}

} // namespace

Logger::Logger(QString name, qsizetype historyLimit)
    : Logger(coreLog(), std::move(name), historyLimit)
{
}

// Only the category's address is kept, so the category must outlive the logger.
Logger::Logger(const QLoggingCategory &category, QString name, qsizetype historyLimit)
    : m_category(&category)
    , m_name(std::move(name))
    , m_historyLimit(historyLimit)
{
}

QString Logger::levelName(LogLevel level)
{
    switch (level) {
    case LogLevel::debug:
        return QStringLiteral("debug");
    case LogLevel::info:
        return QStringLiteral("info");
    case LogLevel::warning:
        return QStringLiteral("warning");
    case LogLevel::error:
        return QStringLiteral("error");
    case LogLevel::critical:
        return QStringLiteral("critical");
    }
    return QStringLiteral("debug");
}

QString Logger::keptPart(const QString &message)
{
    if (message.size() <= lineLimit)
        return message;
    qsizetype end = lineLimit;
    // Sizes count UTF-16 units. If unit 4096 opens a surrogate pair, the cut moves back to 4095;
    // otherwise 5000 letters keep 4096 and the suffix reports 5000.
    if (message.at(end - 1).isHighSurrogate())
        --end;
    return message.left(end) + QStringLiteral("\u2026 (%1 characters in all)").arg(message.size());
}

void Logger::debug(const QString &message)
{
    log(LogLevel::debug, message);
}
void Logger::info(const QString &message)
{
    log(LogLevel::info, message);
}
void Logger::warning(const QString &message)
{
    log(LogLevel::warning, message);
}
void Logger::error(const QString &message, std::exception_ptr error)
{
    log(LogLevel::error, message, error);
}
void Logger::critical(const QString &message, std::exception_ptr error)
{
    log(LogLevel::critical, message, error);
}

void Logger::handle(std::exception_ptr error, const QString &message)
{
    // With neither an error nor a message, an empty line is logged and observers get it through
    // onLog().
    log(LogLevel::error, message.isEmpty() ? describeError(error) : message, error);
}

void Logger::log(LogLevel level, const QString &message, std::exception_ptr error)
{
    LogEntry entry{level, keptPart(message), QDateTime::currentDateTime(), error};
    DebugOutput::write(*m_category, entry.formatted(), messageTypeOf(level));
    m_history.append(entry);
    // One entry is added per call, so removing one is enough to hold the limit: with 1000, the
    // 1001st entry pushes out the first.
    if (m_history.size() > m_historyLimit)
        m_history.removeFirst();
    // Observers run synchronously and get the local entry, which stays valid even if one clears
    // the history. They must not add observers from a callback, as the loop walks the list itself.
    for (const auto &observer : std::as_const(m_observers)) {
        // The attached error decides the callback, not the level: an error-level line without one
        // goes to onLog().
        if (entry.error)
            observer->onError(entry);
        else
            observer->onLog(entry);
    }
}

void Logger::addObserver(std::shared_ptr<LoggerObserver> observer)
{
    m_observers.append(std::move(observer));
}
