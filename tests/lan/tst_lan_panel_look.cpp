/*
 * Checks how a LAN session state turns into the texts, colour, buttons and menu entry a user sees.
 * The data functions pair a state with its expected look, and the test bodies call
 * LanPanelLook::of and compare the result field by field, with no driver, daemon or window
 * involved. The expected texts depend on the process-wide locale, so English is set before the
 * first test and the Spanish test puts it back when it ends.
 */
#include "i18n/locale_settings.h"
#include "peers/task_wait.h"
#include "ui/lan/lan_panel_look.h"

#include <QCoroTask>
#include <QtTest>

// QTest keeps table cells as QVariant, so the types used as columns are declared to the meta-type
// system.
Q_DECLARE_METATYPE(LanSessionState)
Q_DECLARE_METATYPE(LanPanelLook::Tone)
Q_DECLARE_METATYPE(LanPanelLook::Action)

namespace {

// Passing {} for an optional argument leaves that field without a value, which is different from
// an empty string. The rows below use this to reach the fallback texts.
LanSessionState session(LanConnectionState state, std::optional<QString> matchId,
                        std::optional<QString> ip = {}, std::optional<QString> statusMessage = {},
                        std::optional<QString> error = {})
{
    LanSessionState value;
    value.state = state;
    value.matchId = std::move(matchId);
    value.ip = std::move(ip);
    value.statusMessage = std::move(statusMessage);
    value.error = std::move(error);
    return value;
}

const QString matchA = QStringLiteral("match-a");
const QString matchB = QStringLiteral("match-b");

} // namespace

// What the match-room panel and the side-menu entry show for each session state.
class TestLanPanelLook : public QObject {
    Q_OBJECT

private slots:
    // Waits for the locale change to finish, because the tables compare against literal English
    // texts.
    void initTestCase() { QTASK_VALUE(LocaleSettings::instance().setLocale(AppLocale::en)); }

    void thePanelOfOneMatch_data()
    {
        QTest::addColumn<LanSessionState>("state");
        QTest::addColumn<QString>("panelMatch");
        QTest::addColumn<QString>("subtitle");
        QTest::addColumn<LanPanelLook::Tone>("tone");
        QTest::addColumn<bool>("showsButton");
        QTest::addColumn<bool>("showsCopy");
        QTest::addColumn<LanPanelLook::Action>("action");

        using T = LanPanelLook::Tone;
        using A = LanPanelLook::Action;
        const LanSessionState connectedA =
            session(LanConnectionState::connected, matchA, QStringLiteral("100.64.0.3"));
        // The session belongs to match A but the panel is match B's: it shows neither the address
        // nor a button. The action is still compared, and stays at start although nothing can
        // trigger it.
        QTest::newRow("connected, seen by another match")
            << connectedA << matchB << "In use by another match" << T::grey << false << false << A::start;
        QTest::newRow("connected, seen by its match")
            << connectedA << matchA << "Assigned IP: 100.64.0.3" << T::green << true << true << A::disconnect;
        // Being connected is enough to offer disconnect, but with no address yet there is nothing
        // to copy, so the copy button stays hidden and the text shows a placeholder.
        QTest::newRow("connected before the first address")
            << session(LanConnectionState::connected, matchA) << matchA << "Assigned IP: Loading..."
            << T::green << true << false << A::disconnect;
        // A status message, when present, becomes the subtitle as it stands.
        QTest::newRow("starting the daemon")
            << session(LanConnectionState::startingDaemon, matchA, {}, QStringLiteral("Starting service..."))
            << matchA << "Starting service..." << T::purple << true << false << A::cancel;
        // Without a status message the same kind of state falls back to the general connecting
        // text, and the button still cancels.
        QTest::newRow("initializing at the first start")
            << session(LanConnectionState::initializing, matchA) << matchA << "CONNECTING..." << T::purple
            << true << false << A::cancel;
        // The button stays visible while disconnecting, but its action is busy, so it stands for
        // neither a second cancel nor a new start.
        QTest::newRow("disconnecting")
            << session(LanConnectionState::disconnecting, matchA, {}, QStringLiteral("Disconnecting..."))
            << matchA << "Disconnecting..." << T::purple << true << false << A::busy;
        // The failed session names no match, so it is not taken as another match's session: panel
        // B shows the error and offers to start.
        QTest::newRow("a failed key fetch")
            << session(LanConnectionState::error, {}, {}, {}, QStringLiteral("LAN.ERRORS.GET_KEY_FAILED"))
            << matchB << "ERROR: Could not obtain the LAN key from the server." << T::purple << true << false
            << A::start;
        // A disconnected state can still carry the reason of the last failure. The error key is
        // translated and takes the place of the plain "DISCONNECTED" seen in the last row.
        QTest::newRow("a failed start shows why and offers to start again")
            << session(LanConnectionState::disconnected, matchA, {}, {},
                       QStringLiteral("LAN.ERRORS.DAEMON_NOT_STARTED"))
            << matchA << "ERROR: Could not start the Netbird daemon." << T::purple << true << false
            << A::start;
        QTest::newRow("a network that did not come up in time")
            << session(LanConnectionState::disconnected, matchA, {}, {},
                       QStringLiteral("LAN.ERRORS.NETWORK_TIMED_OUT"))
            << matchA << "ERROR: The virtual network did not come up in time." << T::purple << true << false
            << A::start;
        QTest::newRow("disconnected without a failure")
            << session(LanConnectionState::disconnected, matchA) << matchA << "DISCONNECTED" << T::purple
            << true << false << A::start;
    }

    void thePanelOfOneMatch()
    {
        QFETCH(LanSessionState, state);
        QFETCH(QString, panelMatch);
        // Each QTEST below compares one field with the column of that name in the current row, so
        // a failure names the field that differs.
        const LanPanelLook look = LanPanelLook::of(state, panelMatch);
        QTEST(look.subtitle, "subtitle");
        QTEST(look.tone, "tone");
        QTEST(look.showsButton, "showsButton");
        QTEST(look.showsCopy, "showsCopy");
        QTEST(look.action, "action");
    }

    void theSideMenuEntry_data()
    {
        QTest::addColumn<LanConnectionState>("state");
        QTest::addColumn<bool>("inMenu");
        QTest::addColumn<QString>("tooltip");
        // A session that is disconnected or has failed has no place in the side menu; the states
        // under way and the connected one do.
        QTest::newRow("disconnected") << LanConnectionState::disconnected << false << "Virtual LAN";
        QTest::newRow("error") << LanConnectionState::error << false << "Virtual LAN";
        QTest::newRow("initializing") << LanConnectionState::initializing << true << "CONNECTING...";
        QTest::newRow("waiting for the network")
            << LanConnectionState::waitingForNetwork << true << "CONNECTING...";
        QTest::newRow("disconnecting") << LanConnectionState::disconnecting << true << "Disconnecting...";
        // Once connected, the tooltip goes back to the feature's name, since there is no progress
        // left to report.
        QTest::newRow("connected") << LanConnectionState::connected << true << "Virtual LAN";
    }

    void theSideMenuEntry()
    {
        QFETCH(LanConnectionState, state);
        // The side menu belongs to no match, so it passes an empty panel match. The session is
        // match A's, yet an empty panel match must not count as "another match", which the last
        // comparison checks.
        const LanPanelLook look = LanPanelLook::of(session(state, matchA), {});
        QTEST(look.inMenu, "inMenu");
        QTEST(look.tooltip, "tooltip");
        QCOMPARE(look.otherMatch, false);
    }

    void spanishTexts()
    {
        QVERIFY_TASK(LocaleSettings::instance().setLocale(AppLocale::es));
        // A failing comparison returns from the test at once, so the guard, not a last line,
        // restores English for whatever runs afterwards.
        auto english = qScopeGuard([] { QTASK_VALUE(LocaleSettings::instance().setLocale(AppLocale::en)); });
        const LanSessionState connectedA =
            session(LanConnectionState::connected, matchA, QStringLiteral("100.64.0.3"));
        QCOMPARE(LanPanelLook::of(connectedA, matchA).subtitle, QStringLiteral("IP Asignada: 100.64.0.3"));
        QCOMPARE(LanPanelLook::of(connectedA, matchB).subtitle, QStringLiteral("En uso por otra partida"));
        // A default-built state reads as disconnected, even for a panel that names a match.
        QCOMPARE(LanPanelLook::of(LanSessionState{}, matchA).subtitle, QStringLiteral("DESCONECTADO"));
        QCOMPARE(LanPanelLook::of(session(LanConnectionState::initializing, matchA), {}).tooltip,
                 QStringLiteral("CONECTANDO..."));
        QCOMPARE(LanPanelLook::of(session(LanConnectionState::disconnected, matchA, {}, {},
                                          QStringLiteral("LAN.ERRORS.DAEMON_NOT_STARTED")),
                                  matchA)
                     .subtitle,
                 QStringLiteral("ERROR: No se pudo iniciar el Demonio de Netbird."));
        QCOMPARE(LanPanelLook::of(session(LanConnectionState::error, {}, {}, {},
                                          QStringLiteral("LAN.ERRORS.GET_KEY_FAILED")),
                                  matchB)
                     .subtitle,
                 QStringLiteral("ERROR: No se pudo obtener la llave de la red LAN del servidor."));
    }
};

// The look consists of plain values, so a core application without a display is enough.
QTEST_GUILESS_MAIN(TestLanPanelLook)
#include "tst_lan_panel_look.moc"
