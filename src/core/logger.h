#pragma once

#include <QDateTime>
#include <QList>
#include <QLoggingCategory>
#include <QObject>
#include <QString>
#include <exception>
#include <memory>

enum class LogLevel { debug, info, warning, error, critical };

struct LogEntry {
    LogLevel level = LogLevel::debug;
    QString message;
    QDateTime time;
    // The error or exception the entry is about, when it has one.
    std::exception_ptr error;

    QString errorText() const;
    // One line: "[title] | HH:mm:ss mmmms | message" and the error when present.
    QString formatted() const;
};

class LoggerObserver {
public:
    virtual ~LoggerObserver() = default;
    virtual void onLog(const LogEntry &entry) = 0;
    // Called for entries that carry an error (the logger's `handle` and
    // error-level lines with an error attached).
    virtual void onError(const LogEntry &entry) = 0;
};

// A logger instance: writes each entry to the debug output, keeps it in its
// history and hands it to its observers. Used on one thread (its owner's).
// Its owner names the category its lines reach the console through, at the
// Qt level of the entry's level; the core layer's by default. A line longer
// than `lineLimit` characters (a reply's body, a record of another person's
// texts) is written and kept as its start and its length, so that the history
// costs a bounded size whatever the service sends.
class Logger {
public:
    static constexpr qsizetype lineLimit = 4096;

    explicit Logger(QString name = {}, qsizetype historyLimit = 1000);
    Logger(const QLoggingCategory &category, QString name, qsizetype historyLimit = 1000);

    void debug(const QString &message);
    void info(const QString &message);
    void warning(const QString &message);
    void error(const QString &message, std::exception_ptr error = {});
    void critical(const QString &message, std::exception_ptr error = {});
    // Logs a caught error at error level with its text as the message.
    void handle(std::exception_ptr error, const QString &message = {});
    void log(LogLevel level, const QString &message, std::exception_ptr error = {});

    const QList<LogEntry> &history() const { return m_history; }
    void clearHistory() { m_history.clear(); }
    void addObserver(std::shared_ptr<LoggerObserver> observer);
    const QString &name() const { return m_name; }

    static QString levelName(LogLevel level);
    // The message as it is when it has at most `lineLimit` characters;
    // otherwise its start, never ending inside a surrogate pair, and its length.
    static QString keptPart(const QString &message);

private:
    const QLoggingCategory *m_category;
    QString m_name;
    qsizetype m_historyLimit;
    QList<LogEntry> m_history;
    QList<std::shared_ptr<LoggerObserver>> m_observers;
};

// The text of any error held in an exception_ptr; empty for none.
QString describeError(const std::exception_ptr &error);
