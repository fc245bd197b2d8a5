/*
 * Checks the declared order, names and text forms of the model enumerations, and the catalogue
 * that ties platforms to games-database ids, icons and display names. Each _data slot fills a
 * table, and Qt Test then runs the slot of the same name once per row, where QFETCH reads the
 * columns. The catalogue rows are numbered by PlatformId position, so reordering that enumeration
 * breaks both tables. Two tests look for icon files below the directory in QUORVANE_SOURCE_DIR,
 * which has to be set before the run.
 */
#include "models/enumerations.h"
#include "models/platform_catalogue.h"

#include <QFile>
#include <QTest>

class TestEnumerations : public QObject {
    Q_OBJECT

private slots:
    void declaredOrders_data()
    {
        QTest::addColumn<QStringList>("names");
        QTest::addColumn<QStringList>("expected");
        // The unnamed argument exists just to deduce E, so a caller writes names(MatchStatus{})
        // instead of spelling out a template call. Dereferencing atPosition relies on every index
        // below count having a value.
        auto names = []<typename E>(E) {
            QStringList list;
            for (int i = 0; i < EnumInfo::count<E>(); ++i)
                list << EnumInfo::name(*EnumInfo::atPosition<E>(i));
            return list;
        };
        auto row = [](const char *tag, QStringList actual, const char *expected) {
            QTest::newRow(tag) << actual << QString::fromLatin1(expected).split(QLatin1Char(' '));
        };
        row("AttachmentType", names(AttachmentType{}), "video image audio document poll");
        row("ChatMessageStatus", names(ChatMessageStatus{}), "sent delivered read deleted");
        row("ChatMessageType", names(ChatMessageType{}), "user group match");
        row("ConnectionStatus", names(ConnectionStatus{}),
            "none requestSent requestReceived partner blocked");
        row("FriendshipStatus", names(FriendshipStatus{}), "alive broke");
        row("MatchStatus", names(MatchStatus{}), "waiting running finished cancelled");
        row("NotificationType", names(NotificationType{}), "system request matchInvitation");
        row("SubscriptionStatus", names(SubscriptionStatus{}), "free trial active expired");
        row("UserAvailability", names(UserAvailability{}), "everyone partners no");
        row("ReportStatus", names(ReportStatus{}), "open unredReview rejected closed");
        row("MatchesFilterType", names(MatchesFilterType{}), "all created joined");
        // The literals are joined by the compiler; without the space that ends a piece, wiiU and
        // switch1 would merge into one name.
        row("PlatformId", names(PlatformId{}),
            "pc mobile playstation2 playstation3 playstation4 playstation5 psVita psp ds threeDs wii wiiU "
            "switch1 "
            "xboxOld xbox360 xboxOne xboxSeries");
    }

    void declaredOrders()
    {
        QFETCH(QStringList, names);
        QFETCH(QStringList, expected);
        QCOMPARE(names, expected);
    }

    void positionsOutsideTheOrder()
    {
        // MatchStatus has four values at positions 0 to 3, so 4 is the first position past the
        // end.
        QCOMPARE(EnumInfo::atPosition<MatchStatus>(4), std::nullopt);
        QCOMPARE(EnumInfo::atPosition<MatchStatus>(-1), std::nullopt);
        // Position 9 falls back to the first value, while 2 is still a real position, the last of
        // three.
        QCOMPARE(EnumInfo::atPositionOrFirst<UserAvailability>(9), UserAvailability::everyone);
        QCOMPARE(EnumInfo::atPositionOrFirst<UserAvailability>(2), UserAvailability::no);
    }

    void namesAndTextForms()
    {
        QCOMPARE(EnumInfo::name(MatchesFilterType::created), QStringLiteral("created"));
        QCOMPARE(EnumInfo::byName<MatchesFilterType>(QStringLiteral("joined")), MatchesFilterType::joined);
        // Lookup goes by declared name alone: "1" is the position of created, yet as text it
        // matches nothing.
        QCOMPARE(EnumInfo::byName<MatchesFilterType>(QStringLiteral("1")), std::nullopt);
        QCOMPARE(EnumInfo::text(MatchStatus::waiting), QStringLiteral("MatchStatus.waiting"));
        QCOMPARE(EnumInfo::text(BlocStatus::initial), QStringLiteral("BlocStatus.initial"));
    }

    void platformCatalogue_data()
    {
        QTest::addColumn<int>("position");
        QTest::addColumn<int>("rawgId");
        QTest::addColumn<QString>("icon");
        QTest::addColumn<QString>("name");
        const struct {
            int rawg;
            const char *icon, *name;
        } rows[] = {
            {4, "pc", "PC"},
            {21, "smartphone", "Mobile"},
            {15, "playstation_2", "PlayStation 2"},
            {16, "playstation_3", "PlayStation 3"},
            {18, "playstation_4", "PlayStation 4"},
            {187, "playstation_5", "PlayStation 5"},
            {19, "playstation_vita", "PlayStation Vita"},
            {17, "playstation_portable", "PlayStation Portable"},
            {9, "nintendo_ds", "Nintendo DS"},
            {8, "nintendo_3ds", "Nintendo 3DS"},
            {11, "nintendo_wii", "Nintendo Wii"},
            {10, "nintendo_wiiu", "Nintendo WiiU"},
            {7, "nintendo_switch", "Nintendo Switch"},
            {80, "xbox", "Xbox Classic"},
            {14, "xbox_360", "Xbox 360"},
            {1, "xbox_one", "Xbox One"},
            {186, "xbox_series", "Xbox Series"},
        };
        // The row index doubles as the PlatformId position, so the rows must stay in declared
        // order: the row with id 187 is number 5, which is playstation5.
        int position = 0;
        for (const auto &r : rows) {
            QTest::newRow(r.name) << position++ << r.rawg
                                  << QStringLiteral("assets/platforms/%1.svg").arg(QLatin1String(r.icon))
                                  << QString::fromLatin1(r.name);
        }
    }

    void platformCatalogue()
    {
        QFETCH(int, position);
        QFETCH(int, rawgId);
        QFETCH(QString, icon);
        QFETCH(QString, name);
        const PlatformId platform = *EnumInfo::atPosition<PlatformId>(position);
        QCOMPARE(PlatformCatalogue::rawgId(platform), rawgId);
        // The two lookups must be inverses, so no two platforms may share an id.
        QCOMPARE(PlatformCatalogue::fromRawgId(rawgId), platform);
        QCOMPARE(getPlatformInfo(rawgId), (PlatformInfo{icon, name}));
        QVERIFY2(QFile::exists(qEnvironmentVariable("QUORVANE_SOURCE_DIR") + QLatin1Char('/') + icon),
                 qPrintable(icon));
    }

    void unknownPlatformIdStillHasAnIcon()
    {
        // fromRawgId reports an id outside the catalogue as no value, but getPlatformInfo still
        // has to return a name and an icon that exists.
        QCOMPARE(PlatformCatalogue::fromRawgId(999), std::nullopt);
        const PlatformInfo info = getPlatformInfo(999);
        QVERIFY(!info.displayName.isEmpty());
        QVERIFY(
            QFile::exists(qEnvironmentVariable("QUORVANE_SOURCE_DIR") + QLatin1Char('/') + info.iconAsset));
    }

    void copyWithKeepsEverythingButSelected()
    {
        const PlatformIconModel model{187,
                                      QStringLiteral("assets/platforms/playstation_5.svg"),
                                      false,
                                      20,
                                      8.5,
                                      QStringLiteral("PS5"),
                                      QColor(Qt::blue)};
        // Called without an argument, copyWith turns selected on, so the model has to start with
        // false for the change to show. Switching the flag back must then give a model equal to
        // the first.
        const PlatformIconModel copy = model.copyWith();
        QVERIFY(copy.selected);
        QCOMPARE(copy.copyWith(false), model);
    }
};

// No GUI application object is created. The .moc include after this line is needed because the
// Q_OBJECT class lives in a .cpp file.
QTEST_GUILESS_MAIN(TestEnumerations)
#include "tst_enumerations.moc"
