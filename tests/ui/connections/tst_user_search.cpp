/*
 * Runs searches against a server process started for this test, then compares the request paths it
 * recorded, the view each kind of answer leads to and the log lines left behind. Setup starts the
 * server, loads its address into the configuration and stores a session, in that order, since each
 * step needs the one before. The server and its record are shared by all tests, so the test that
 * compares paths clears the record first. Each search is a new object that is waited on until it
 * reaches the Answered phase.
 */
#include "core/configuration.h"
#include "peers/devserver_process.h"
#include "peers/stand_in_client.h"
#include "peers/wait_until.h"
#include "ui/connections/user_search.h"

#include <QCoreApplication>
#include <QJsonArray>
#include <QJsonObject>
#include <QtTest>

using namespace Qt::StringLiterals;

// The user search against the stand-in: what it asks and what it writes down.
class TestUserSearch : public QObject {
    Q_OBJECT

private:
    DevserverProcess m_service;

    // Picks the searches out of everything the server recorded, in the order they came, with the
    // percent-encoding still in place.
    QStringList searchedPaths()
    {
        QStringList paths;
        for (const QJsonValue &request : m_service.requests()) {
            if (request[u"path"_s].toString().startsWith(u"/user/search/"_s))
                paths << request[u"path"_s].toString();
        }
        return paths;
    }

private slots:
    void initTestCase()
    {
        // Qt derives settings and data locations from these two names, so they are set before a
        // session is stored.
        QCoreApplication::setOrganizationName(u"QuorvaneTest"_s);
        QCoreApplication::setApplicationName(u"tst_user_search"_s);
        // A skip in initTestCase skips every test of the class, so none of them runs without the
        // server.
        if (qEnvironmentVariableIsEmpty("DBUS_SESSION_BUS_ADDRESS"))
            QSKIP("needs the private session bus of scripts/test-session.sh");
        QVERIFY2(m_service.start(), qPrintable(m_service.errorText()));
        Configuration::instance().loadFromText(u"API_URL=%1\n"_s.arg(m_service.baseUrl()));
        // Returns an error text, with an empty string meaning success.
        const QString stored = StandInClient::storeSession(m_service, u"ana"_s);
        QVERIFY2(stored.isEmpty(), qPrintable(stored));
    }

    void theTextGoesAsTyped_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("path");
        // Text is not trimmed: even two spaces are searched for. An unencoded slash in the last
        // row would split the text into two path segments.
        QTest::newRow("spaces only") << u"  "_s << u"/user/search/%20%20"_s;
        QTest::newRow("a trailing space") << u"bru "_s << u"/user/search/bru%20"_s;
        QTest::newRow("a slash stays in its segment") << u"a/b"_s << u"/user/search/a%2Fb"_s;
    }

    void theTextGoesAsTyped()
    {
        QFETCH(QString, typed);
        QFETCH(QString, path);
        m_service.clearRequests();
        UserSearch search;
        search.edit(typed);
        QVERIFY(waitUntil([&search] { return search.phase() == UserSearch::Answered; }));
        // Comparing the whole list also proves that one edit sends exactly one request.
        QCOMPARE(searchedPaths(), QStringList{path});
    }

    // What the area under the field shows once the service has answered.
    void eachAnswerEndsInHitsOrNoUsersFound_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QJsonObject>("fault");
        QTest::addColumn<UserSearch::Shown>("shown");
        QTest::newRow("hits") << u"bru"_s << QJsonObject() << UserSearch::Users;
        QTest::newRow("nobody") << u"zzzz"_s << QJsonObject() << UserSearch::NoUsers;
        QTest::newRow("the service's error map")
            << u"bru"_s << QJsonObject{{"status", 500}, {"body", QJsonObject{{"message", "NETWORK_ERROR"}}}}
            << UserSearch::NoUsers;
        QTest::newRow("an unreadable reply")
            << u"bru"_s
            << QJsonObject{{"status", 200}, {"rawBody", "not json"}, {"contentType", "text/plain"}}
            << UserSearch::NoUsers;
    }

    void eachAnswerEndsInHitsOrNoUsersFound()
    {
        QFETCH(QString, typed);
        QFETCH(QJsonObject, fault);
        QFETCH(UserSearch::Shown, shown);
        // An empty fault means that the server answers normally. Otherwise the fault is bound to
        // this one path and used up after one request, so later searches for "bru" get real hits
        // again. The typed text goes into the path unencoded, which works because the rows use
        // plain letters.
        if (!fault.isEmpty()) {
            fault.insert(u"method"_s, u"GET"_s);
            fault.insert(u"path"_s, u"/user/search/"_s + typed);
            fault.insert(u"times"_s, 1);
            m_service.addFault(fault);
        }
        UserSearch search;
        search.edit(typed);
        // The edit is still waiting for its pause, so nothing is shown yet, not even the spinner.
        QCOMPARE(search.shown(), UserSearch::Nothing);
        QVERIFY(waitUntil([&search] { return search.phase() == UserSearch::Answered; }));
        QCOMPARE(search.shown(), shown);
    }

    // The hits name other people: the page's own log keeps debug lines only, and no reply body.
    void theLogKeepsNeitherRepliesNorInfoLines()
    {
        UserSearch search;
        search.edit(u"bru"_s);
        QVERIFY(waitUntil([&search] { return search.phase() == UserSearch::Answered; }));
        QCOMPARE(search.users().size(), 1);
        QStringList lines;
        for (const LogEntry &entry : search.logger().history()) {
            QCOMPARE(entry.level, LogLevel::debug);
            lines << entry.message;
        }
        // The full list is compared: the typed text, then the number of hits. Any further line,
        // such as one quoting the reply, would fail here.
        QCOMPARE(lines, (QStringList{u"bru"_s, u"Search response: 1 users"_s}));
    }
};

QTEST_MAIN(TestUserSearch)
#include "tst_user_search.moc"
