#include "core/debug_output.h"
#include "core/failures.h"
#include "core/logger.h"

#include <QTest>

namespace {

struct RecordingObserver : LoggerObserver {
    QStringList logs;
    QStringList errors;
    void onLog(const LogEntry &entry) override { logs << entry.message; }
    void onError(const LogEntry &entry) override { errors << entry.errorText(); }
};

} // namespace

class TestLogger : public QObject {
    Q_OBJECT

private slots:
    void keepsHistoryAndWritesTheDebugOutput()
    {
        QStringList written;
        const auto previous = DebugOutput::setSink([&](const QString &line) { written << line; });
        Logger logger(QStringLiteral("test"), 2);
        logger.debug(QStringLiteral("one"));
        logger.warning(QStringLiteral("two"));
        logger.critical(QStringLiteral("three"));
        DebugOutput::setSink(previous);

        QCOMPARE(logger.history().size(), 2);
        QCOMPARE(logger.history().first().message, QStringLiteral("two"));
        QCOMPARE(logger.history().last().level, LogLevel::critical);
        QCOMPARE(written.size(), 3);
        QVERIFY(written.at(1).contains(QLatin1String("[warning]")));
    }

    void observersSeeLinesAndErrorsApart()
    {
        const auto previous = DebugOutput::setSink([](const QString &) {});
        Logger logger;
        auto observer = std::make_shared<RecordingObserver>();
        logger.addObserver(observer);
        logger.info(QStringLiteral("hello"));
        logger.handle(std::make_exception_ptr(StateError(QStringLiteral("broken"))));
        DebugOutput::setSink(previous);

        QCOMPARE(observer->logs, QStringList{QStringLiteral("hello")});
        QCOMPARE(observer->errors, QStringList{QStringLiteral("Bad state: broken")});
    }
};

QTEST_GUILESS_MAIN(TestLogger)
#include "tst_logger.moc"
