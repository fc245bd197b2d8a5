#include "core/secure_store.h"
#include <algorithm>
#include "journeys/journey.h"
#include "journeys/journey_main.h"
#include "shell/router.h"
#include "ui/components/alerts.h"

#include <QCoroTask>
#include <QJsonArray>
#include <QJsonObject>
#include <QUrlQuery>

namespace {

QString gameIdOf(Journey &journey, const QString &name)
{
    for (const QJsonValue &game : journey.service().data().value(QStringLiteral("games")).toArray()) {
        if (game.toObject().value(QStringLiteral("name")).toString() == name)
            return game.toObject().value(QStringLiteral("_id")).toString();
    }
    return {};
}

// The requests to a path since the last clear, oldest first.
QList<QJsonObject> requestsTo(Journey &journey, const QString &path)
{
    QList<QJsonObject> found;
    for (const QJsonValue &entry : journey.service().requests()) {
        if (entry.toObject().value(QStringLiteral("path")).toString() == path)
            found << entry.toObject();
    }
    return found;
}

double numberOf(QQuickItem *item, const char *property)
{
    return item ? item->property(property).toDouble() : -1;
}

QString textOf(QQuickItem *item)
{
    return item ? item->property("text").toString() : QString();
}

// Signs in and rests the pointer over the page, away from the side menu.
bool launchSignedIn(Journey &journey, const QString &user)
{
    if (!journey.prepare() || !journey.storeSession(user) || !journey.launch())
        return false;
    QTest::mouseMove(journey.window(), QPoint(journey.window()->width() / 2, journey.window()->height() / 2));
    return true;
}

QJsonObject fault(const QString &path, int status, bool silent = false)
{
    QJsonObject planned{{"method", "GET"}, {"path", path}, {"status", status},
                        {"body", QJsonObject{{"message", "BOOM"}, {"statusCode", status}}}};
    if (silent)
        planned.insert("silent", true);
    return planned;
}

} // namespace

// The signed-in home, the match list and the game page, as Elena (who plays on
// Xbox One, mobile and Xbox 360) meets them.
class TestMatchesJourney : public QObject {
    Q_OBJECT

private slots:
    void theHomeShowsTheShellAndOneCarouselPerPlatform()
    {
        Journey journey(QStringLiteral("home"));
        QVERIFY2(launchSignedIn(journey, QStringLiteral("elena")), qPrintable(journey.errorText()));

        // The shell shows once the profile has loaded.
        QVERIFY(journey.find(QStringLiteral("menuAvatar")));
        QVERIFY(journey.find(QStringLiteral("notificationBell")));
        journey.screenshot(QStringLiteral("signed-in"));
        QVERIFY(journey.find(QStringLiteral("platformCard1")));
        QVERIFY(journey.find(QStringLiteral("platformCard21")));
        QVERIFY(journey.find(QStringLiteral("platformCard14")));
        const QString minecraft = gameIdOf(journey, QStringLiteral("Minecraft"));
        const QString terraria = gameIdOf(journey, QStringLiteral("Terraria"));
        const QString portal = gameIdOf(journey, QStringLiteral("Portal"));
        QCOMPARE(textOf(journey.find(QStringLiteral("carouselFooter-") + minecraft)), QStringLiteral("24 Created matches"));
        QTRY_COMPARE(textOf(journey.find(QStringLiteral("carouselFooter-") + terraria)), QStringLiteral("1 Created match"));
        QCOMPARE(textOf(journey.find(QStringLiteral("carouselFooter-") + portal)), QStringLiteral("There are no matches for"));
        journey.screenshot(QStringLiteral("home"));

        QQuickItem *carousel = journey.find(QStringLiteral("carousel1"));
        QVERIFY(carousel);
        QVERIFY(journey.click(QStringLiteral("carouselBack1")));
        QTest::qWait(500);
        QCOMPARE(numberOf(carousel, "contentX"), 0.0);
        const double itemExtent = numberOf(carousel, "width") / 3;
        QVERIFY(journey.click(QStringLiteral("carouselForward1")));
        QTRY_COMPARE(numberOf(carousel, "contentX"), itemExtent);

        // Nine games came with the platform list; moving towards the end asks for the next page.
        journey.service().clearRequests();
        for (int press = 0; press < 6; ++press) {
            QVERIFY(journey.click(QStringLiteral("carouselForward1")));
            QTest::qWait(450);
        }
        QTRY_VERIFY_WITH_TIMEOUT(!requestsTo(journey, QStringLiteral("/match/platform")).isEmpty(), 10000);
        const QUrlQuery asked(requestsTo(journey, QStringLiteral("/match/platform")).first().value("query").toString());
        QCOMPARE(asked.queryItemValue(QStringLiteral("platform")), QStringLiteral("1"));
        QCOMPARE(asked.queryItemValue(QStringLiteral("skip")), QStringLiteral("1"));
        QTRY_COMPARE(numberOf(carousel, "count"), 12.0);
        // At the end the forward arrow stays clamped.
        const double end = numberOf(carousel, "contentWidth") - numberOf(carousel, "width");
        for (int press = 0; press < 5; ++press) {
            QVERIFY(journey.click(QStringLiteral("carouselForward1")));
            QTest::qWait(450);
        }
        QTRY_VERIFY(qAbs(numberOf(carousel, "contentX") - numberOf(carousel, "originX") - end) < 1);
        journey.screenshot(QStringLiteral("carousel-end"));

        // Hovering the side menu widens it and shows the user's name.
        QVERIFY(journey.hover(QStringLiteral("menuAvatar")));
        QTRY_COMPARE(numberOf(journey.find(QStringLiteral("sideMenuBox")), "width"), 250.0);
        QVERIFY(journey.waitForText(QStringLiteral("Elena Vidal")));
        journey.screenshot(QStringLiteral("side-menu-open"));
        QTest::mouseMove(journey.window(), QPoint(journey.window()->width() - 10, journey.window()->height() - 10));
        QTRY_COMPARE(numberOf(journey.find(QStringLiteral("sideMenuBox")), "width"), 80.0);

    }

    void aRefusedProfileSignsOut()
    {
        Journey journey(QStringLiteral("home-refused"));
        QVERIFY2(journey.prepare(), qPrintable(journey.errorText()));
        QVERIFY2(journey.storeSession(QStringLiteral("elena")), qPrintable(journey.errorText()));
        journey.service().addFault(fault(QStringLiteral("/user/info"), 401));
        QVERIFY2(journey.launch(), qPrintable(journey.errorText()));
        QTRY_COMPARE_WITH_TIMEOUT(journey.app().router().location(), QStringLiteral("/login"), 20000);
        QCOMPARE(QCoro::waitFor(SecureStore().read(QStringLiteral("token"))), std::nullopt);
        journey.screenshot(QStringLiteral("signed-out"));
    }

    void aServerErrorAlertsAndStaysUntilARetry()
    {
        Journey journey(QStringLiteral("home-error"));
        QVERIFY2(journey.prepare(), qPrintable(journey.errorText()));
        QVERIFY2(journey.storeSession(QStringLiteral("elena")), qPrintable(journey.errorText()));
        journey.service().addFault(fault(QStringLiteral("/user/info"), 500));
        QVERIFY2(journey.launch(), qPrintable(journey.errorText()));
        QVERIFY(journey.find(QStringLiteral("homeRetry"), 20000));
        journey.screenshot(QStringLiteral("alert"));
        QTRY_VERIFY(Alerts::instance().isOpen());
        QCOMPARE(Alerts::instance().text(), QStringLiteral("Network error"));
        QVERIFY(journey.find(QStringLiteral("homeRetry")));
        QCOMPARE(journey.app().router().location(), QStringLiteral("/home-user"));
        QVERIFY(QCoro::waitFor(SecureStore().read(QStringLiteral("token"))).has_value());

        journey.press(Qt::Key_Escape);
        journey.service().clearFaults();
        QVERIFY(journey.click(QStringLiteral("homeRetry")));
        QVERIFY(journey.find(QStringLiteral("platformCard1")));
        journey.screenshot(QStringLiteral("after-retry"));
    }

    void aSilentServiceShowsTheRetryViewAfterTheLimit()
    {
        Journey journey(QStringLiteral("home-silent"));
        QVERIFY2(journey.prepare(), qPrintable(journey.errorText()));
        QVERIFY2(journey.storeSession(QStringLiteral("elena")), qPrintable(journey.errorText()));
        journey.service().addFault(fault(QStringLiteral("/user/info"), 200, true));
        QVERIFY2(journey.launch(), qPrintable(journey.errorText()));
        QVERIFY(journey.find(QStringLiteral("homeSpinner")));
        journey.screenshot(QStringLiteral("waiting"));
        QVERIFY(journey.find(QStringLiteral("homeRetry"), 25000));
        journey.screenshot(QStringLiteral("retry"));
    }
};

QUORVANE_JOURNEY_MAIN(TestMatchesJourney)
#include "tst_journey_matches.moc"
