#include "core/core_log.h"
#include "core/debug_output.h"
#include "core/logger.h"

#include <QLoggingCategory>
#include <QTest>

namespace {

struct ConsoleLine {
    QString category;
    QtMsgType type;
    QString text;
};

QList<ConsoleLine> consoleLines;

void captureConsole(QtMsgType type, const QMessageLogContext &context, const QString &message)
{
    consoleLines.append({QString::fromUtf8(context.category), type, message});
}

} // namespace

using namespace Qt::StringLiterals;

Q_DECLARE_METATYPE(LogLevel)

// What reaches the console follows QT_LOGGING_RULES by layer; the debug
// output's sink and the loggers' history ignore the rules.
class TestLoggingCategories : public QObject {
    Q_OBJECT

private slots:
    void init()
    {
        consoleLines.clear();
        m_previousHandler = qInstallMessageHandler(&captureConsole);
    }

    void cleanup()
    {
        qInstallMessageHandler(m_previousHandler);
        QLoggingCategory::setFilterRules(QString());
        DebugOutput::setSink({});
    }

    void loggerLinesFollowTheRules_data()
    {
        QTest::addColumn<QString>("rules");
        QTest::addColumn<LogLevel>("level");
        QTest::addColumn<bool>("shown");
        QTest::addColumn<int>("type");
        QTest::newRow("debug by default") << QString() << LogLevel::debug << true << int(QtDebugMsg);
        QTest::newRow("info by default") << QString() << LogLevel::info << true << int(QtInfoMsg);
        QTest::newRow("warning by default") << QString() << LogLevel::warning << true << int(QtWarningMsg);
        QTest::newRow("error by default") << QString() << LogLevel::error << true << int(QtCriticalMsg);
        QTest::newRow("critical by default") << QString() << LogLevel::critical << true << int(QtCriticalMsg);
        QTest::newRow("debug off") << u"quorvane.core.debug=false"_s << LogLevel::debug << false
                                   << int(QtDebugMsg);
        QTest::newRow("debug off keeps warnings")
            << u"quorvane.core.debug=false"_s << LogLevel::warning << true << int(QtWarningMsg);
        QTest::newRow("another layer off")
            << u"quorvane.cache.debug=false"_s << LogLevel::debug << true << int(QtDebugMsg);
        QTest::newRow("all of ours off")
            << u"quorvane.*=false"_s << LogLevel::error << false << int(QtCriticalMsg);
    }

    void loggerLinesFollowTheRules()
    {
        QFETCH(QString, rules);
        QFETCH(LogLevel, level);
        QFETCH(bool, shown);
        QFETCH(int, type);
        QLoggingCategory::setFilterRules(rules);
        Logger logger(u"probe"_s);
        logger.log(level, u"a line"_s);
        QCOMPARE(logger.history().size(), 1);
        QCOMPARE(consoleLines.size(), shown ? 1 : 0);
        if (shown) {
            QCOMPARE(consoleLines.first().category, u"quorvane.core"_s);
            QCOMPARE(int(consoleLines.first().type), type);
            QCOMPARE(consoleLines.first().text, logger.history().first().formatted());
        }
    }

    void debugLinesGoThroughTheirCategory()
    {
        QLoggingCategory::setFilterRules(u"quorvane.probe.debug=false"_s);
        DebugOutput::write(probeLog(), u"silenced"_s);
        DebugOutput::write(coreLog(), u"shown"_s);
        QCOMPARE(consoleLines.size(), 1);
        QCOMPARE(consoleLines.first().category, u"quorvane.core"_s);
        QCOMPARE(int(consoleLines.first().type), int(QtDebugMsg));
        QCOMPARE(consoleLines.first().text, u"shown"_s);
    }

    void theSinkReceivesEveryLineWhateverTheRules()
    {
        QLoggingCategory::setFilterRules(u"quorvane.*=false"_s);
        QStringList written;
        DebugOutput::setSink([&written](const QString &line) { written << line; });
        Logger logger(probeLog(), u"probe"_s);
        logger.warning(u"a warning"_s);
        DebugOutput::write(probeLog(), u"a debug line"_s);
        DebugOutput::write(u"a core line"_s);
        QCOMPARE(written,
                 QStringList({logger.history().first().formatted(), u"a debug line"_s, u"a core line"_s}));
        QVERIFY(consoleLines.isEmpty());
    }

private:
    static const QLoggingCategory &probeLog()
    {
        static const QLoggingCategory category("quorvane.probe");
        return category;
    }

    QtMessageHandler m_previousHandler = nullptr;
};

QTEST_GUILESS_MAIN(TestLoggingCategories)
#include "tst_logging_categories.moc"
