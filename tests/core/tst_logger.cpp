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

    void aLongLineIsKeptAsItsStartAndLength_data()
    {
        QTest::addColumn<QString>("message");
        QTest::addColumn<QString>("kept");
        const QString limit(Logger::lineLimit, QLatin1Char('a'));
        const QString pair = QString::fromUtf8("\xF0\x9F\x98\x80");
        QTest::newRow("at the limit") << limit << limit;
        QTest::newRow("one more") << limit + QLatin1Char('b')
                                  << limit + QStringLiteral("\u2026 (4097 characters in all)");
        QTest::newRow("a pair across the limit")
            << limit.left(Logger::lineLimit - 1) + pair
            << limit.left(Logger::lineLimit - 1) + QStringLiteral("\u2026 (4097 characters in all)");
    }

    void aLongLineIsKeptAsItsStartAndLength()
    {
        QFETCH(QString, message);
        QFETCH(QString, kept);
        QStringList written;
        const auto previous = DebugOutput::setSink([&](const QString &line) { written << line; });
        Logger logger;
        logger.debug(message);
        DebugOutput::setSink(previous);

        QCOMPARE(logger.history().size(), 1);
        QCOMPARE(logger.history().first().message, kept);
        QCOMPARE(written.size(), 1);
        QVERIFY(written.first().endsWith(kept));
    }
};

QTEST_GUILESS_MAIN(TestLogger)
#include "tst_logger.moc"
