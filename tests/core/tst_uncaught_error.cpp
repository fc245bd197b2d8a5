/*
 * Checks where reportUncaught sends an exception: to the installed handler, or as a line to the
 * debug output when there is none. Both the handler and the output sink are process-wide, so init
 * points the sink at m_lines and cleanup resets the two after each test.
 */
#include "core/debug_output.h"
#include "core/failures.h"
#include "core/uncaught_error.h"

#include <QStringList>
#include <QTest>

class TestUncaughtError : public QObject {
    Q_OBJECT

private:
    QStringList m_lines;

private slots:
    void init()
    {
        m_lines.clear();
        DebugOutput::setSink([this](const QString &line) { m_lines << line; });
    }

    void cleanup()
    {
        // The handlers capture locals of a test by reference and the sink captures this object, so
        // neither may stay installed.
        setUncaughtErrorHandler({});
        DebugOutput::setSink({});
    }

    void withoutAHandlerOneLineGoesToTheDebugOutput()
    {
        reportUncaught(std::make_exception_ptr(StateError(QStringLiteral("lost"))));
        QCOMPARE(m_lines, QStringList{QStringLiteral("Uncaught error: Bad state: lost")});
    }

    void theHandlerReceivesTheErrorItself()
    {
        std::exception_ptr received;
        setUncaughtErrorHandler([&](std::exception_ptr error) { received = error; });
        reportUncaught(std::make_exception_ptr(RangeError(QStringLiteral("far"))));
        // Rethrowing shows that the handler got the original RangeError, not a copy cut down to a
        // base type.
        QVERIFY_THROWS_EXCEPTION(RangeError, std::rethrow_exception(received));
        QCOMPARE(m_lines, QStringList());
    }

    void aThrowingHandlerDoesNotPassItsFailureOn()
    {
        setUncaughtErrorHandler(
            [](std::exception_ptr) { throw ArgumentError(QStringLiteral("handler broke")); });
        reportUncaught(std::make_exception_ptr(StateError(QStringLiteral("lost"))));
        // The original error comes first and the handler's own failure second, so a broken handler
        // loses neither.
        QCOMPARE(m_lines,
                 (QStringList{QStringLiteral("Uncaught error: Bad state: lost"),
                              QStringLiteral("Uncaught error: Invalid argument(s): handler broke")}));
    }

    void anEmptyHandlerRestoresTheDebugOutput()
    {
        int calls = 0;
        setUncaughtErrorHandler([&](std::exception_ptr) { ++calls; });
        // An empty function removes the counting handler, so calls stays 0 and the line goes to
        // the sink.
        setUncaughtErrorHandler({});
        reportUncaught(std::make_exception_ptr(StateError(QStringLiteral("lost"))));
        QCOMPARE(calls, 0);
        QCOMPARE(m_lines.size(), 1);
    }
};

QTEST_GUILESS_MAIN(TestUncaughtError)
#include "tst_uncaught_error.moc"
