/*
 * Tests three UI controllers in two ways: static rule functions are called with rows of inputs,
 * and live search and form objects are driven while their change signals are counted. A slot
 * ending in _data fills named columns, and the slot of the same name then runs once for each row.
 * Every test builds its own controllers, but the locale, the service locator and the configuration
 * belong to the whole process. The locale is therefore set once before the first test, the
 * navigation test clears the locator when it ends, and the last test loads its own API address.
 */
#include "core/configuration.h"
#include "core/failures.h"
#include "i18n/locale_settings.h"
#include "peers/task_wait.h"
#include "shell/route_table.h"
#include "shell/service_locator.h"
#include "shell/token_source.h"
#include "ui/connections/friends_grid_controller.h"
#include "ui/connections/report_user_form.h"
#include "ui/connections/user_search.h"

#include <QCoroTask>
#include <QJsonArray>
#include <QJsonDocument>
#include <QSignalSpy>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QtTest>

using namespace Qt::StringLiterals;

namespace {

// Parsing here does not report errors: for malformed text fromJson gives a null document, whose
// object() is empty, so a typo in a row turns into an empty map. The result is an array or an
// object and nothing else.
QJsonValue json(const char *text)
{
    const QJsonDocument document = QJsonDocument::fromJson(text);
    return document.isArray() ? QJsonValue(document.array()) : QJsonValue(document.object());
}

} // namespace

// The rules of the friends grid, the user search and the report form that
// hold without the service.
class TestConnectionsControllers : public QObject {
    Q_OBJECT

private slots:
    // The form tests compare error messages with English literals, so the locale has to be in
    // place before the first of them runs.
    void initTestCase() { QTASK_VALUE(LocaleSettings::instance().setLocale(AppLocale::en)); }

    void theFriendsGridShowsItsState_data()
    {
        QTest::addColumn<BlocStatus>("status");
        QTest::addColumn<bool>("empty");
        QTest::addColumn<FriendsGridController::View>("view");
        QTest::newRow("loading, nothing yet")
            << BlocStatus::initial << true << FriendsGridController::Spinner;
        // The status is decisive while loading: friends already at hand do not keep the grid on
        // screen.
        QTest::newRow("loading over friends")
            << BlocStatus::initial << false << FriendsGridController::Spinner;
        QTest::newRow("loaded, no friend") << BlocStatus::success << true << FriendsGridController::Empty;
        QTest::newRow("loaded friends") << BlocStatus::success << false << FriendsGridController::Grid;
        QTest::newRow("failed, no friend") << BlocStatus::failure << true << FriendsGridController::Failed;
        // Only a failure without friends shows the failed view. When friends are there, the grid
        // stays and the failure does not take it away.
        QTest::newRow("failed over friends") << BlocStatus::failure << false << FriendsGridController::Grid;
    }

    void theFriendsGridShowsItsState()
    {
        QFETCH(BlocStatus, status);
        QFETCH(bool, empty);
        QFETCH(FriendsGridController::View, view);
        QCOMPARE(FriendsGridController::viewFor(status, empty), view);
    }

    void friendsGridColumns_data()
    {
        QTest::addColumn<double>("width");
        QTest::addColumn<int>("columns");
        // The numbers fit tiles of at most 250 with gaps of 16. 516 is 250 + 16 + 250, so two
        // columns still suffice, while 251 is already too wide for one. At 1068, four full tiles
        // and three gaps cover 1048, and the 20 left over force a fifth column.
        QTest::newRow("one tile") << 250.0 << 1;
        QTest::newRow("just over one tile") << 251.0 << 2;
        QTest::newRow("two full tiles") << 516.0 << 2;
        QTest::newRow("1100 window content") << 1068.0 << 5;
        // A width of zero still gives one column, so the count never drops to zero for a grid that
        // has not been laid out.
        QTest::newRow("nothing measured") << 0.0 << 1;
    }

    void friendsGridColumns()
    {
        QFETCH(double, width);
        QFETCH(int, columns);
        QCOMPARE(FriendsGridController::columnsFor(width), columns);
        // Ties the two functions together for the same width: with too few columns the tiles would
        // have to stretch past the maximum, even if the expected count in the row were wrong too.
        QVERIFY(FriendsGridController::tileWidthFor(width) <= FriendsGridController::maximumTileWidth);
    }

    // A failed query yields no hits: "No users found", never an error of its own.
    void theUserSearchShowsItsState_data()
    {
        QTest::addColumn<UserSearch::Phase>("phase");
        QTest::addColumn<bool>("noUsers");
        QTest::addColumn<UserSearch::Shown>("shown");
        // Having no users is the normal state before any answer, so noUsers is true here and in
        // the next row without leading to NoUsers. The flag decides between two views only in the
        // Answered phase.
        QTest::newRow("empty field or pending edits") << UserSearch::Empty << true << UserSearch::Nothing;
        QTest::newRow("a query runs") << UserSearch::Searching << true << UserSearch::Spinner;
        QTest::newRow("answered without hits") << UserSearch::Answered << true << UserSearch::NoUsers;
        QTest::newRow("answered with hits") << UserSearch::Answered << false << UserSearch::Users;
    }

    void theUserSearchShowsItsState()
    {
        QFETCH(UserSearch::Phase, phase);
        QFETCH(bool, noUsers);
        QFETCH(UserSearch::Shown, shown);
        QCOMPARE(UserSearch::shownFor(phase, noUsers), shown);
    }

    void searchRepliesBecomeHits_data()
    {
        QTest::addColumn<QJsonValue>("reply");
        QTest::addColumn<QStringList>("usernames");

        // A map in place of a list counts as a search without hits and does not throw.
        QTest::newRow("the service's error map") << json(R"({"message": "USER_NOT_FOUND"})") << QStringList{};
        QTest::newRow("an empty list") << json("[]") << QStringList{};
        // The ids and names run backwards on purpose of the check: sorting by either one would put
        // "a" first and fail, so the service's order has to survive.
        QTest::newRow("users in order")
            << json(R"([{"_id": "2", "name": "B", "username": "b", "thumb": "", "image": "", "connection": 4},
                        {"_id": "1", "name": "A", "username": "a", "thumb": "", "image": "", "connection": 9}])")
            << QStringList{u"b"_s, u"a"_s};
    }

    void searchRepliesBecomeHits()
    {
        QFETCH(QJsonValue, reply);
        QFETCH(QStringList, usernames);
        QStringList found;
        for (const QVariant &user : UserSearch::usersOf(reply))
            found << user.toMap().value(u"username"_s).toString();
        QCOMPARE(found, usernames);
    }

    void unreadableSearchRepliesFail_data()
    {
        QTest::addColumn<QJsonValue>("reply");
        // Built directly because json() can only produce an array or an object, never a bare
        // string.
        QTest::newRow("a text") << QJsonValue(u"users"_s);
        QTest::newRow("a user without a thumb")
            << json(R"([{"_id": "1", "name": "A", "username": "a", "image": ""}])");
    }

    void unreadableSearchRepliesFail()
    {
        QFETCH(QJsonValue, reply);
        // Throwing keeps a reply of the wrong shape apart from an empty list at this level; the
        // caller decides what the user sees.
        QVERIFY_THROWS_EXCEPTION(TypeError, UserSearch::usersOf(reply));
    }

    void editsThatEndEmptySendNothing()
    {
        UserSearch search;
        // Attached before the first edit, so that a phase change during any of the three edits
        // would be counted.
        QSignalSpy phases(&search, &UserSearch::phaseChanged);
        search.edit(u"a"_s);
        search.edit(u"ab"_s);
        search.edit(u""_s);
        // Every edit counts as pending until its own pause is over, including those replaced by a
        // newer text and the one that empties the field.
        QCOMPARE(search.pendingEdits(), 3);
        QTRY_COMPARE_WITH_TIMEOUT(search.pendingEdits(), 0, 5000);
        QCOMPARE(search.phase(), UserSearch::Empty);
        // Comparing the phase alone would miss a search that started and ended in between. A count
        // of zero shows that neither "a" nor "ab" ever moved the phase to Searching.
        QCOMPARE(phases.count(), 0);
    }

    void aSearchRemovedWithPendingEditsEndsQuietly()
    {
        // Held by pointer so that it can be destroyed in the middle of the test, while its edit is
        // still waiting.
        auto search = std::make_unique<UserSearch>();
        search->edit(u"ana"_s);
        // A search edited after it: once its pause has ended, the removed one's would have too.
        UserSearch later;
        later.edit(QString());
        search.reset();
        // Nothing is left of the removed search to compare. The check is that the process gets
        // through the moment its pause would have ended, which is why the wait is longer than
        // pauseMs.
        QTRY_COMPARE_WITH_TIMEOUT(later.pendingEdits(), 0, UserSearch::pauseMs + 5000);
    }

    void theReportFormChecksItsFields_data()
    {
        QTest::addColumn<int>("type");
        QTest::addColumn<QString>("description");
        QTest::addColumn<bool>("withFile");
        QTest::addColumn<QStringList>("errors");

        const QString required = u"This field is required"_s;
        // Errors are listed as type, description, media, and an empty string means that the field
        // passed. All three are expected at once, so checking must not stop at the first bad
        // field.
        QTest::newRow("three empty fields")
            << int(ReportUserForm::noType) << QString() << false << QStringList{required, required, required};
        // Type 0 is a real choice and gives no error; only noType counts as missing. The length is
        // one over the limit.
        QTest::newRow("101 characters") << 0 << QString(101, u'x') << true
                                        << QStringList{QString(), u"Maximum 100 characters"_s, QString()};
        // Spaces alone count as a missing description, although the string is not empty.
        QTest::newRow("a description of spaces")
            << 1 << u"   "_s << true << QStringList{QString(), required, QString()};
    }

    void theReportFormChecksItsFields()
    {
        QFETCH(int, type);
        QFETCH(QString, description);
        QFETCH(bool, withFile);
        QFETCH(QStringList, errors);
        QTemporaryDir folder;
        const QString image = folder.filePath(u"evidence.png"_s);
        QFile file(image);
        // The file has to exist, because choosing an unreadable one sets a media error of its own
        // and would spoil the rows that expect none. Its content is just three bytes, not a real
        // picture.
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("png");
        file.close();

        ReportUserForm form;
        QSignalSpy sending(&form, &ReportUserForm::sendingChanged);
        QSignalSpy closing(&form, &ReportUserForm::closeRequested);
        if (withFile)
            form.chooseMedia(QUrl::fromLocalFile(image));
        form.submit(type, description);
        QCOMPARE((QStringList{form.typeError(), form.descriptionError(), form.mediaError()}), errors);
        // A refused submit must stop before sending, and must not ask the dialog to close, or the
        // messages would vanish with it.
        QVERIFY(!form.sending());
        QCOMPARE(closing.count(), 0);
    }

    void oneHundredCharactersPass()
    {
        ReportUserForm form;
        // Checks both sides of the limit without a submit: 100 characters pass and 101 fail. The
        // same form is used for both, so the second check has to replace the first one's result.
        form.checkDescription(QString(100, u'x'));
        QCOMPARE(form.descriptionError(), QString());
        form.checkDescription(QString(101, u'x'));
        QCOMPARE(form.descriptionError(), u"Maximum 100 characters"_s);
    }

    void aFileThatCannotBeReadIsRefusedBeforeSending()
    {
        ReportUserForm form;
        form.chooseMedia(QUrl::fromLocalFile(u"/nonexistent/evidence.png"_s));
        // The name is kept even though the file cannot be read, and the error is there right after
        // choosing, with no submit.
        QCOMPARE(form.mediaName(), u"evidence.png"_s);
        QVERIFY(!form.mediaError().isEmpty());
        QVERIFY(form.mediaError() != u"This field is required"_s);
        // The path is decoded as a URL: %20 becomes a space. Cutting off the scheme alone would
        // leave "/tmp/a%20b.png", which names a different file.
        QCOMPARE(ReportUserForm::localPathOf(u"file:///tmp/a%20b.png"_s), u"/tmp/a b.png"_s);
    }

    // A report half filled in when another page comes over the profile (a
    // notification's click): the dialog closes, the page hides, in either
    // order. The report waits under the covering page and shows again with its
    // type, description and picture once the page is back; a report the person
    // closes is gone, and the next one starts empty.
    void aReportUnderACoveringPageWaitsForItsReturn_data()
    {
        QTest::addColumn<bool>("closedFirst");
        QTest::newRow("the page hides, then the dialog closes") << false;
        QTest::newRow("the dialog closes, then the page hides") << true;
    }

    void aReportUnderACoveringPageWaitsForItsReturn()
    {
        QFETCH(bool, closedFirst);
        RouteDefinition profilePage;
        profilePage.pattern = u"/user/:id"_s;
        RouteDefinition notificationsPage;
        notificationsPage.pattern = u"/notifications"_s;
        // Declared before the router that reads from it, so it is destroyed after it.
        TokenSource token(TokenSource::State::present);
        auto router = std::make_shared<Router>(token.reader(), routingLogger(),
                                               RouteTable({profilePage, notificationsPage}));
        ServiceLocator::instance().registerSingleton(router);
        // QVERIFY and QCOMPARE return from the function on failure. The guard empties the locator
        // on those paths too, so this router does not leak into later tests.
        const auto forget = qScopeGuard([] { ServiceLocator::instance().clear(); });
        router->go(u"/user/diego"_s);
        QTRY_COMPARE(router->location(), u"/user/diego"_s);
        QTemporaryDir folder;
        const QString image = folder.filePath(u"evidence.png"_s);
        QFile file(image);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("png");
        file.close();

        ReportUserForm form;
        QSignalSpy dialog(&form, &ReportUserForm::dialogShownChanged);
        form.begin();
        QVERIFY(form.dialogShown());
        form.checkType(1);
        form.checkDescription(u"Spam links"_s);
        form.chooseMedia(QUrl::fromLocalFile(image));
        // Passes through an invalid text on the way to a valid one, so the empty errors expected
        // after the return also show that a later check clears an earlier error.
        form.checkDescription(QString(101, u'x'));
        form.checkDescription(u"Spam links in chat"_s);

        // Pushed on top of the profile rather than replacing it, so that pop() below can lead back
        // to it.
        router->push(u"/notifications"_s);
        QTRY_COMPARE(router->location(), u"/notifications"_s);
        // In both orders the router already stands at the covering page when the dialog closes. In
        // the close by the person further down, the profile is the current page and is shown; that
        // difference decides whether the report waits or ends.
        if (closedFirst) {
            form.dialogClosed();
            form.setShown(false);
        } else {
            form.setShown(false);
            form.dialogClosed();
        }
        QVERIFY(!form.dialogShown());

        router->pop();
        QTRY_COMPARE(router->location(), u"/user/diego"_s);
        form.setShown(true);
        QVERIFY(form.dialogShown());
        // One change for begin(), one for hiding and one for the return. The second call of the
        // pair above must add none, whichever order the row uses.
        QCOMPARE(dialog.count(), 3);
        QCOMPARE(form.chosenType(), 1);
        QCOMPARE(form.description(), u"Spam links in chat"_s);
        QCOMPARE(form.mediaName(), u"evidence.png"_s);
        QCOMPARE((QStringList{form.typeError(), form.descriptionError(), form.mediaError()}),
                 (QStringList{QString(), QString(), QString()}));

        // Closed by the person: the report ends, and the next begins empty.
        form.dialogClosed();
        QVERIFY(!form.dialogShown());
        // The same form object is reused, so the empty values below prove that closing or
        // beginning resets it, not that it is new.
        form.begin();
        QVERIFY(form.dialogShown());
        QCOMPARE(form.chosenType(), int(ReportUserForm::noType));
        QCOMPARE(form.description(), QString());
        QCOMPARE(form.mediaName(), QString());
    }

    // The service's port is closed: the send fails without an answer, the form
    // keeps what was chosen and typed and says what failed, and a new submit sends again.
    void aReportThatReachesNoServiceKeepsTheDialog()
    {
        if (qEnvironmentVariableIsEmpty("DBUS_SESSION_BUS_ADDRESS"))
            QSKIP("needs the private session bus of scripts/test-session.sh");
        // Listening without a port number lets the system pick a free one. Closing the server
        // again leaves an address where connecting is refused, without relying on a fixed port.
        QTcpServer closed;
        QVERIFY(closed.listen(QHostAddress::LocalHost));
        const quint16 port = closed.serverPort();
        closed.close();
        Configuration::instance().loadFromText(u"API_URL=http://127.0.0.1:%1\n"_s.arg(port));
        QTemporaryDir folder;
        const QString image = folder.filePath(u"evidence.png"_s);
        QFile file(image);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("png");
        file.close();

        ReportUserForm form;
        QSignalSpy closing(&form, &ReportUserForm::closeRequested);
        form.setUserId(u"diego"_s);
        form.chooseMedia(QUrl::fromLocalFile(image));
        form.submit(0, u"Spam links"_s);
        // submit() returns while the request is still under way, so sending is true here and turns
        // false only once the event loop has delivered the failure.
        QVERIFY(form.sending());
        QTRY_VERIFY_WITH_TIMEOUT(!form.sending(), 20000);
        QCOMPARE(closing.count(), 0);
        QCOMPARE(form.sendError(), u"The report could not be sent. Check your connection and try again."_s);
        QCOMPARE(form.mediaName(), u"evidence.png"_s);
        QCOMPARE((QStringList{form.typeError(), form.descriptionError(), form.mediaError()}),
                 (QStringList{QString(), QString(), QString()}));

        // The picture is not chosen again: the form must still hold it, or this submit would end
        // in a media error and never start sending.
        form.submit(0, u"Spam links"_s);
        QVERIFY(form.sending());
        // The old message goes away as soon as the new attempt starts, so the text checked at the
        // end can only come from the second failure.
        QCOMPARE(form.sendError(), QString());
        QTRY_VERIFY_WITH_TIMEOUT(!form.sending(), 20000);
        QCOMPARE(closing.count(), 0);
        QVERIFY(!form.sendError().isEmpty());
    }
};

QTEST_MAIN(TestConnectionsControllers)
#include "tst_connections_controllers.moc"
