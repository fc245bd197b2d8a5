/*
 * Checks the small rules behind the match screens: which state a list or chat draws, platform
 * colours and order, carousel and paging arithmetic, date texts, the cut of long descriptions and
 * the tinting of icons. Most tests come in pairs, where the function ending in _data fills a table
 * and Qt Test runs the function of the same name once for each row. The state and tile rules are
 * static functions, so no controller, service or bloc is needed. The description and icon tests
 * work on real fonts and image files, which is why the program needs a GUI application.
 */
#include "core/app_paths.h"
#include "ui/components/description_cut.h"
#include "ui/components/tinted_icon_provider.h"
#include "ui/matches/game/game_page_controller.h"
#include "ui/matches/list/matches_page_controller.h"
#include "ui/matches/match_dates.h"
#include "ui/matches/neon_platform_color.h"
#include "ui/matches/room/match_room_controller.h"
#include "ui/matches/tile_rules.h"
#include "ui/matches/user_platforms.h"

#include <QFontDatabase>
#include <QGuiApplication>
#include <QTest>
#include <QTimeZone>

// The rules of the platform and game tiles and of the match dates.
class TestMatchesHelpers : public QObject {
    Q_OBJECT

private slots:
    // Each list's holder status and whether it holds no row, and what the screen draws for them.
    void theMatchListShowsItsState_data()
    {
        // While loading, the spinner shows whether or not there are cards. After success or
        // failure, the empty flag decides: a failure with cards keeps them and adds the error, and
        // without cards the error stands alone.
        QTest::addColumn<BlocStatus>("status");
        QTest::addColumn<bool>("empty");
        QTest::addColumn<MatchesPageController::Body>("body");
        QTest::newRow("loading, nothing yet")
            << BlocStatus::initial << true << MatchesPageController::Spinner;
        QTest::newRow("loading over cards") << BlocStatus::initial << false << MatchesPageController::Spinner;
        QTest::newRow("loaded, no match") << BlocStatus::success << true << MatchesPageController::NoMatches;
        QTest::newRow("loaded cards") << BlocStatus::success << false << MatchesPageController::Cards;
        QTest::newRow("failed, no match")
            << BlocStatus::failure << true << MatchesPageController::LoadingError;
        QTest::newRow("failed over cards")
            << BlocStatus::failure << false << MatchesPageController::CardsWithError;
    }

    void theMatchListShowsItsState()
    {
        QFETCH(BlocStatus, status);
        QFETCH(bool, empty);
        QFETCH(MatchesPageController::Body, body);
        QCOMPARE(MatchesPageController::bodyFor(status, empty), body);
    }

    void aGamePageShowsItsMatchesState_data()
    {
        QTest::addColumn<bool>("waitingForReset");
        QTest::addColumn<BlocStatus>("status");
        QTest::addColumn<bool>("empty");
        QTest::addColumn<GamePageController::Matches>("shown");
        // The waiting flag wins over everything else: the status is success and there are matches,
        // but they belong to another game and must not be shown.
        QTest::newRow("another game's matches, not reset yet")
            << true << BlocStatus::success << false << GamePageController::Loading;
        QTest::newRow("loading, nothing yet")
            << false << BlocStatus::initial << true << GamePageController::Loading;
        QTest::newRow("loading over matches")
            << false << BlocStatus::initial << false << GamePageController::Loading;
        QTest::newRow("loaded, no match")
            << false << BlocStatus::success << true << GamePageController::NoMatches;
        QTest::newRow("loaded matches") << false << BlocStatus::success << false << GamePageController::List;
        QTest::newRow("failed, no match")
            << false << BlocStatus::failure << true << GamePageController::LoadingError;
        // Unlike the match list above, a failure over existing matches shows the plain list, with
        // no separate state for the error.
        QTest::newRow("failed over matches")
            << false << BlocStatus::failure << false << GamePageController::List;
    }

    void aGamePageShowsItsMatchesState()
    {
        QFETCH(bool, waitingForReset);
        QFETCH(BlocStatus, status);
        QFETCH(bool, empty);
        QFETCH(GamePageController::Matches, shown);
        QCOMPARE(GamePageController::shownFor(waitingForReset, status, empty), shown);
    }

    void theMatchChatShowsItsState_data()
    {
        QTest::addColumn<bool>("roomOpen");
        QTest::addColumn<BlocStatus>("status");
        QTest::addColumn<bool>("empty");
        QTest::addColumn<bool>("complete");
        QTest::addColumn<MatchRoomController::Chat>("chat");
        // A closed room wins over the other inputs: even a successful, complete history with
        // messages counts as loading.
        QTest::newRow("the room not open yet")
            << false << BlocStatus::success << false << true << MatchRoomController::Loading;
        QTest::newRow("loading, nothing yet")
            << true << BlocStatus::initial << true << false << MatchRoomController::Loading;
        // Here the chat differs from the match list: messages already on screen stay there during
        // a load instead of giving way to a spinner.
        QTest::newRow("loading over messages")
            << true << BlocStatus::initial << false << false << MatchRoomController::List;
        QTest::newRow("a complete empty history")
            << true << BlocStatus::success << true << true << MatchRoomController::Empty;
        // An empty first page is not proof of an empty chat. Only a complete history may say so;
        // until then the list stays, ready for more pages.
        QTest::newRow("the first page is empty, more may come")
            << true << BlocStatus::success << true << false << MatchRoomController::List;
        QTest::newRow("loaded messages")
            << true << BlocStatus::success << false << true << MatchRoomController::List;
        // The failure is decided before completeness: the history is empty and marked complete,
        // yet the error shows and not the empty state.
        QTest::newRow("failed, no message")
            << true << BlocStatus::failure << true << true << MatchRoomController::Failed;
        QTest::newRow("failed over messages")
            << true << BlocStatus::failure << false << false << MatchRoomController::List;
    }

    void theMatchChatShowsItsState()
    {
        QFETCH(bool, roomOpen);
        QFETCH(BlocStatus, status);
        QFETCH(bool, empty);
        QFETCH(bool, complete);
        QFETCH(MatchRoomController::Chat, chat);
        QCOMPARE(MatchRoomController::chatFor(roomOpen, status, empty, complete), chat);
    }

    void neonColours_data()
    {
        QTest::addColumn<qint64>("platform");
        QTest::addColumn<QColor>("colour");
        // The colours are written as 0xAARRGGBB, so the leading FF makes each of them opaque.
        // Platforms of one family share a colour.
        const QColor playstation = QColor::fromRgba(0xFF3887FF);
        const QColor xbox = QColor::fromRgba(0xFF30FF83);
        const QColor nintendo = QColor::fromRgba(0xFFFF2D88);
        const QColor white(Qt::white);
        QTest::newRow("PlayStation 4") << qint64(18) << playstation;
        QTest::newRow("PlayStation 5") << qint64(187) << playstation;
        QTest::newRow("Xbox Series") << qint64(186) << xbox;
        QTest::newRow("Xbox One") << qint64(1) << xbox;
        QTest::newRow("Xbox 360") << qint64(14) << xbox;
        QTest::newRow("Switch") << qint64(7) << nintendo;
        QTest::newRow("Wii U") << qint64(10) << nintendo;
        QTest::newRow("PC") << qint64(4) << QColor::fromRgba(0xFF40FFFF);
        QTest::newRow("mobile") << qint64(21) << QColor::fromRgba(0xFFFFFF34);
        // Ids without a colour of their own give white. The rows below include 22, 20 and 188,
        // close to ids that do have one, so a rule written as a range of ids would fail here.
        QTest::newRow("oldest Xbox") << qint64(80) << white;
        QTest::newRow("id 22") << qint64(22) << white;
        QTest::newRow("id 2") << qint64(2) << white;
        QTest::newRow("id 20") << qint64(20) << white;
        QTest::newRow("id 188") << qint64(188) << white;
    }

    void neonColours()
    {
        QFETCH(qint64, platform);
        QFETCH(QColor, colour);
        // The colour can be asked for in two places, and both must give the same answer for the
        // same id.
        QCOMPARE(getNeonPlatformColor(platform), colour);
        QCOMPARE(TileRules::neonColor(platform), colour);
    }

    void tintsMoveSixtyPercentTowardsWhite()
    {
        const QColor tint = TileRules::neonTint(4);
        // The red of platform 4 is 64, so 64 + 191 * 0.6 = 178.6, which rounds to 179. Green is
        // already 255 and has nowhere to move, and white stays white.
        QCOMPARE(tint.red(), qRound(0x40 + (255 - 0x40) * 0.6));
        QCOMPARE(tint.green(), 255);
        QCOMPARE(TileRules::neonTint(80), QColor(Qt::white));
    }

    void userPlatformsFollowTheTableOrder_data()
    {
        QTest::addColumn<QList<int>>("ids");
        QTest::addColumn<QList<int>>("buttons");
        QTest::newRow("none") << QList<int>{} << QList<int>{};
        // The order comes from the platform table and not from the user's list: 4, 7 goes in and
        // 7, 4 comes out. Ids without a button are dropped without leaving a gap.
        QTest::newRow("PC before Switch in the list") << QList<int>{4, 7} << QList<int>{7, 4};
        QTest::newRow("oldest Xbox has no button") << QList<int>{80, 1} << QList<int>{1};
        QTest::newRow("PlayStation family") << QList<int>{187, 15, 17} << QList<int>{17, 15, 187};
        QTest::newRow("unknown ids") << QList<int>{2, 999} << QList<int>{};
    }

    void userPlatformsFollowTheTableOrder()
    {
        QFETCH(QList<int>, ids);
        QFETCH(QList<int>, buttons);
        QList<int> shown;
        for (const PlatformIconModel &model : getUserPlatforms(ids)) {
            shown << model.platformId;
            // The icons stand for platforms the user has, so each one is drawn as selected and at
            // the same size of 20.
            QVERIFY(model.selected);
            QCOMPARE(model.size, 20);
        }
        QCOMPARE(shown, buttons);
    }

    void neonIconHeights_data()
    {
        QTest::addColumn<double>("windowWidth");
        QTest::addColumn<double>("height");
        // In the two narrow rows the height is 12 percent of the window's width: 500 gives 60 and
        // 600 gives 72. The width of 600 still belongs to the narrow rule; at 601 the height drops
        // to 60 and stays there.
        QTest::newRow("500") << 500.0 << 60.0;
        QTest::newRow("600") << 600.0 << 72.0;
        QTest::newRow("601") << 601.0 << 60.0;
        QTest::newRow("1100") << 1100.0 << 60.0;
    }

    void neonIconHeights()
    {
        QFETCH(double, windowWidth);
        QFETCH(double, height);
        QCOMPARE(TileRules::neonIconHeight(windowWidth, 20), height);
    }

    void carouselExtents_data()
    {
        QTest::addColumn<double>("width");
        QTest::addColumn<double>("item");
        QTest::addColumn<double>("height");
        // Three games share the width, so 300 gives 100 each.
        QTest::newRow("300") << 300.0 << 100.0 << 280.0;
        QTest::newRow("900") << 900.0 << 300.0 << 420.0;
        QTest::newRow("1200") << 1200.0 << 400.0 << 460.0;
        // A laptop's home: whole pixels.
        QTest::newRow("1238") << 1238.0 << 412.0 << 460.0;
        // A view not laid out yet can report less than nothing.
        QTest::newRow("negative") << -16.0 << 0.0 << 280.0;
    }

    void carouselExtents()
    {
        QFETCH(double, width);
        QFETCH(double, item);
        QFETCH(double, height);
        QCOMPARE(TileRules::carouselItemExtent(width), item);
        QCOMPARE(TileRules::carouselHeight(width), height);
    }

    void carouselArrowsClamp_data()
    {
        QTest::addColumn<double>("offset");
        QTest::addColumn<bool>("forward");
        QTest::addColumn<double>("target");
        // The games are 400 wide and the last offset is 1200. A step is one game, held between 0
        // and 1200: back from 150 would pass the start and stops at 0.
        QTest::newRow("back at the start") << 0.0 << false << 0.0;
        QTest::newRow("back near the start") << 150.0 << false << 0.0;
        QTest::newRow("back") << 800.0 << false << 400.0;
        QTest::newRow("forward") << 400.0 << true << 800.0;
        QTest::newRow("forward near the end") << 1000.0 << true << 1200.0;
        QTest::newRow("forward at the end") << 1200.0 << true << 1200.0;
    }

    void carouselArrowsClamp()
    {
        QFETCH(double, offset);
        QFETCH(bool, forward);
        QFETCH(double, target);
        QCOMPARE(TileRules::carouselTarget(offset, 400, forward, 1200), target);
    }

    // A carousel rests between games at its end (its width is a whole number of
    // games and up to two pixels more) and where the keyboard brought a game into
    // view; the arrows go on from the nearest game, on to the games' edges.
    void carouselArrowsGoFromTheNearestGame_data()
    {
        QTest::addColumn<double>("offset");
        QTest::addColumn<double>("itemExtent");
        QTest::addColumn<bool>("forward");
        QTest::addColumn<double>("maxOffset");
        QTest::addColumn<double>("target");
        // Nine games of 412 in a view of 1238 end at 3708 - 1238 = 2470. That is nearest to game 6
        // at 2472, so forward goes to 7 * 412 = 2884. A plain step from 2470 would give 2882 and
        // stay two pixels off.
        QTest::newRow("forward from the end of nine games that grew to twelve")
            << 2470.0 << 412.0 << true << 3706.0 << 2884.0;
        QTest::newRow("back from the end") << 2470.0 << 412.0 << false << 2470.0 << 2060.0;
        QTest::newRow("forward from a game brought into view") << 1646.0 << 412.0 << true << 3706.0 << 2060.0;
        QTest::newRow("back from a game brought into view") << 1646.0 << 412.0 << false << 3706.0 << 1236.0;
        // 323.4 counts as game 1 at 324, so forward goes to game 2 at 648. Rounding down instead
        // would take game 0 as the start, and the arrow would move the view by less than a pixel.
        QTest::newRow("forward from a pixel short of a game") << 323.4 << 324.0 << true << 2916.0 << 648.0;
        QTest::newRow("back from a pixel past a game") << 648.6 << 324.0 << false << 2916.0 << 324.0;
        // With an item extent of zero there is no nearest game to work out; the target must still
        // be a plain 0 and not the result of a division by zero.
        QTest::newRow("a view not laid out yet") << 0.0 << 0.0 << true << 0.0 << 0.0;
    }

    void carouselArrowsGoFromTheNearestGame()
    {
        QFETCH(double, offset);
        QFETCH(double, itemExtent);
        QFETCH(bool, forward);
        QFETCH(double, maxOffset);
        QFETCH(double, target);
        QCOMPARE(TileRules::carouselTarget(offset, itemExtent, forward, maxOffset), target);
    }

    void carouselSlidesRestOnAGame_data()
    {
        QTest::addColumn<double>("offset");
        QTest::addColumn<double>("itemExtent");
        QTest::addColumn<double>("maxOffset");
        QTest::addColumn<double>("rest");
        QTest::newRow("on a game") << 1800.0 << 300.0 << 2700.0 << 1800.0;
        // The nearest edge to 2470 is 6 * 412 = 2472, which is allowed because the end has moved
        // on to 3706. In the next row the end is still 2470, so the same offset rests there.
        QTest::newRow("the end of nine games that grew to twelve") << 2470.0 << 412.0 << 3706.0 << 2472.0;
        QTest::newRow("at the end") << 2470.0 << 412.0 << 2470.0 << 2470.0;
        // When the list shrinks, an offset of 3000 lies beyond the new end and is brought back to
        // 2700.
        QTest::newRow("past the end of fewer games") << 3000.0 << 300.0 << 2700.0 << 2700.0;
        QTest::newRow("a view not laid out yet") << 0.0 << 0.0 << 0.0 << 0.0;
    }

    void carouselSlidesRestOnAGame()
    {
        QFETCH(double, offset);
        QFETCH(double, itemExtent);
        QFETCH(double, maxOffset);
        QFETCH(double, rest);
        QCOMPARE(TileRules::carouselRest(offset, itemExtent, maxOffset), rest);
    }

    void carouselPagesWithinOneItemOfTheEnd()
    {
        // The limit is the last offset less one game, 1200 - 400 = 800, and 800 itself counts.
        // When all games fit and the last offset is 0, the end is near from the start, so more can
        // be asked for without scrolling.
        QVERIFY(!TileRules::carouselNearEnd(799, 400, 1200));
        QVERIFY(TileRules::carouselNearEnd(800, 400, 1200));
        QVERIFY(TileRules::carouselNearEnd(0, 400, 0));
    }

    void listPaging()
    {
        // A list that cannot scroll, or reports a negative extent, never reaches the zone, unlike
        // the carousel above. Otherwise the zone starts at nine tenths of the extent: 900 of 1000,
        // inclusive.
        QVERIFY(!TileRules::reachedPagingZone(0, 0));
        QVERIFY(!TileRules::reachedPagingZone(10, -5));
        QVERIFY(!TileRules::reachedPagingZone(899, 1000));
        QVERIFY(TileRules::reachedPagingZone(900, 1000));
    }

    void matchCardsAndEmptyPanel()
    {
        QCOMPARE(TileRules::matchCardWidth(1048), 250.0);
        // The limit is exclusive: 800 is still narrow.
        QVERIFY(!TileRules::wideEmptyPanel(800));
        QVERIFY(TileRules::wideEmptyPanel(801));
    }

    void matchDates_data()
    {
        QTest::addColumn<QString>("zone");
        // Two zones show that the texts do not depend on one offset. Kathmandu is 5 hours 45
        // minutes ahead of UTC, so a mistake in handling minutes would show as well.
        QTest::newRow("Madrid") << QStringLiteral("Europe/Madrid");
        QTest::newRow("Kathmandu") << QStringLiteral("Asia/Kathmandu");
    }

    void matchDates()
    {
        QFETCH(QString, zone);
        const QByteArray previous = qgetenv("TZ");
        // The variable alone does not change a zone that the C library has already read; tzset()
        // makes it read the new one. This must come before the dates below are built, since they
        // are local times.
        qputenv("TZ", zone.toUtf8());
        tzset();
        // Local dates: the patterns print the wall-clock time of the local zone.
        const QDateTime afternoon(QDate(2025, 1, 5), QTime(14, 7));
        const QDateTime morning(QDate(2025, 3, 3), QTime(0, 30));
        QCOMPARE(MatchDates::cardDateIn(afternoon, AppLocale::en),
                 QStringLiteral("Sunday, 5 January 2025 - 02:07 PM"));
        QCOMPARE(MatchDates::cardDateIn(afternoon, AppLocale::es),
                 QStringLiteral("domingo, 5 enero 2025 - 02:07 p. m."));
        // Half past midnight is 12:30 AM on a twelve-hour clock, not 00:30, and the hour of an
        // afternoon time is padded to two digits.
        QCOMPARE(MatchDates::cardDateIn(morning, AppLocale::en),
                 QStringLiteral("Monday, 3 March 2025 - 12:30 AM"));
        QCOMPARE(MatchDates::cardDateIn(morning, AppLocale::es),
                 QStringLiteral("lunes, 3 marzo 2025 - 12:30 a. m."));
        // The short form uses a 24-hour clock and so needs no day-period mark, which differs
        // between the two languages in the long form.
        QCOMPARE(MatchDates::upcomingDateIn(afternoon, AppLocale::en), QStringLiteral("Sun, 5 Jan · 14:07"));
        QCOMPARE(MatchDates::upcomingDateIn(afternoon, AppLocale::es), QStringLiteral("dom, 5 ene · 14:07"));
        // A UTC moment prints in local time.
        const QDateTime utc = afternoon.toUTC();
        // The moment is 13:07 UTC in the Madrid row and 08:22 UTC in the Kathmandu row; both have
        // to print 14:07.
        QCOMPARE(MatchDates::upcomingDateIn(utc, AppLocale::en), QStringLiteral("Sun, 5 Jan · 14:07"));
        qputenv("TZ", previous);
        tzset();
    }

    void aheadIsDecidedAgainstThePresent()
    {
        // A minute on either side leaves room for the time that passes between making the date and
        // checking it.
        QVERIFY(MatchDates::isAhead(QDateTime::currentDateTime().addSecs(60)));
        QVERIFY(!MatchDates::isAhead(QDateTime::currentDateTime().addSecs(-60)));
    }

    void descriptionCut_data()
    {
        QTest::addColumn<int>("lines");
        QTest::addColumn<bool>("overflows");
        // The limit set in the test is eight lines. A text of exactly eight fits whole and gets no
        // link; the ninth line is the first to be cut.
        QTest::newRow("seven lines") << 7 << false;
        QTest::newRow("exactly eight") << 8 << false;
        QTest::newRow("nine") << 9 << true;
        QTest::newRow("thirty") << 30 << true;
    }

    void descriptionCut()
    {
        QFETCH(int, lines);
        QFETCH(bool, overflows);
        // The system font differs between machines, so the test counts laid-out lines and does not
        // expect fixed widths or positions.
        QFont font = QFontDatabase::systemFont(QFontDatabase::GeneralFont);
        font.setPixelSize(15);
        QStringList paragraphs;
        for (int i = 0; i < lines; ++i)
            paragraphs << QStringLiteral("line %1").arg(i);
        DescriptionCut cut;
        cut.setFont(font);
        cut.setWidth(400);
        cut.setMaxLines(8);
        cut.setMoreLink(QStringLiteral("Show more"));
        cut.setLessLink(QStringLiteral("Show less"));
        cut.setText(paragraphs.join(u'\n'));
        // This confirms that no short paragraph wraps at a width of 400; otherwise the number of
        // lines in the table would not be the real one.
        QCOMPARE(DescriptionCut::lineCount(cut.text(), font, 400), lines);
        QCOMPARE(cut.overflows(), overflows);
        // Both links depend on the overflow alone: a text that fits offers neither to open nor to
        // close it.
        QCOMPARE(cut.collapsedHtml().contains(QStringLiteral("Show more")), overflows);
        QCOMPARE(cut.expandedHtml().contains(QStringLiteral("Show less")), overflows);
        if (overflows) {
            const QString kept = DescriptionCut::cut(cut.text(), QStringLiteral("… Show more"), font, 400, 8);
            // The kept part must be an unchanged beginning of the text. The tail is measured
            // together with it, so the link shares the eighth line and does not start a ninth.
            QVERIFY(cut.text().startsWith(kept));
            QCOMPARE(DescriptionCut::lineCount(kept + QStringLiteral("… Show more"), font, 400), 8);
        }
    }

    void aLongParagraphIsCutInsideItsLastLine()
    {
        QFont font = QFontDatabase::systemFont(QFontDatabase::GeneralFont);
        font.setPixelSize(15);
        // One paragraph without line breaks has to be cut inside a line, where the previous test
        // could cut near the end of a short one.
        const QString text = QStringLiteral("word ").repeated(400).trimmed();
        const QString tail = QStringLiteral("… Show more");
        const QString kept = DescriptionCut::cut(text, tail, font, 300, 8);
        QVERIFY(kept.size() < text.size());
        QVERIFY(DescriptionCut::lineCount(kept + tail, font, 300) <= 8);
        // One more word would push the link to a ninth line.
        const QString longer = text.left(kept.size() + 5).trimmed();
        // The first checks alone would also accept a cut that kept far too little. Adding five
        // characters, the length of one word and its space, proves that the cut keeps as many
        // words as fit.
        QVERIFY(DescriptionCut::lineCount(longer + tail, font, 300) > 8);
    }

    void iconsAreDrawnInOneColour()
    {
        TintedIconProvider provider;
        const QString source =
            TintedIconProvider::source(QStringLiteral("assets/platforms/xbox_one.svg"), QColor(Qt::red));
        const QString prefix = QStringLiteral("image://tinted/");
        QVERIFY(source.startsWith(prefix));
        QSize size;
        // The test calls the provider as the QML engine would, with the id that follows the
        // provider's name, so the leading slash of the path is removed. A width of 0 leaves only
        // the height of 40 fixed.
        const QImage image = provider.requestImage(QUrl(source).path().mid(1), &size, QSize(0, 40));
        QVERIFY(!image.isNull());
        QCOMPARE(size.height(), 40);
        bool drawn = false;
        for (int y = 0; y < image.height(); ++y) {
            for (int x = 0; x < image.width(); ++x) {
                const QColor pixel = image.pixelColor(x, y);
                // Only fully opaque pixels are compared, because the smoothed edges are partly
                // transparent and their colour can be off by rounding.
                if (pixel.alpha() == 255) {
                    drawn = true;
                    QCOMPARE(pixel.rgb(), QColor(Qt::red).rgb());
                }
            }
        }
        // Without this, an image that is transparent all over would pass, as the loop would have
        // compared nothing.
        QVERIFY(drawn);
        // An empty path gives an empty source, so no image is requested for an icon that does not
        // exist.
        QVERIFY(TintedIconProvider::source(QString(), QColor(Qt::red)).isEmpty());
    }

    // Without a colour the picture comes as it is: a PNG at its own size and colours.
    void aPlainAssetKeepsItsColours()
    {
        TintedIconProvider provider;
        const QString bundlePath = QStringLiteral("assets/quorvane-home-logo.png");
        // A default QColor is invalid, and that is what selects the plain form of the address; any
        // valid colour would tint the picture.
        const QString source = TintedIconProvider::source(bundlePath, QColor());
        QVERIFY(source.startsWith(QStringLiteral("image://tinted/plain/")));
        QSize size;
        const QImage image = provider.requestImage(QUrl(source).path().mid(1), &size, QSize());
        // Images of different formats do not compare as equal even with the same picture, so the
        // file is converted to the provider's format first.
        const QImage file = QImage(AppPaths::assetPath(bundlePath)).convertToFormat(image.format());
        // A file that failed to load must not be taken as the expected picture.
        QVERIFY(!file.isNull());
        QCOMPARE(size, file.size());
        QCOMPARE(image, file);
    }

    void descriptionTextIsEscaped()
    {
        DescriptionCut cut;
        cut.setWidth(400);
        cut.setText(QStringLiteral("<b>bold</b> & co"));
        // The result is shown as HTML, so the user's own angle brackets and ampersands have to
        // appear as text and not act as markup.
        QCOMPARE(cut.collapsedHtml(), QStringLiteral("&lt;b&gt;bold&lt;/b&gt; &amp; co"));
    }
};

// Fonts and images need a GUI application, so the variant without one, used for the chat tests,
// would not do here.
QTEST_MAIN(TestMatchesHelpers)
#include "tst_matches_helpers.moc"
