/*
 * Checks the icon rows offered for platform families and for the platforms inside each, and the
 * colour chosen for a platform id. The children functions take the selected ids and build rows
 * whose selected flag follows them. Sizes, spacing and colours are pinned as exact values, so a
 * change in the look of a row has to be made here as well.
 */
#include "models/platforms_util.h"

#include <QTest>

class TestPlatformsUtil : public QObject {
    Q_OBJECT

private slots:
    void familiesInTheirOrderAndColours()
    {
        const QList<PlatformIconModel> families = getFatherPlatforms();
        QStringList names;
        QList<int> ids;
        for (const PlatformIconModel &row : families) {
            // value_or avoids dereferencing a missing name; such a row shows up as an empty string
            // in the list compared below.
            names << row.name.value_or(QString());
            ids << row.platformId;
            QCOMPARE(row.selected, false);
            QCOMPARE(row.size, 25);
            QCOMPARE(row.spacing, 0.0);
        }
        QCOMPARE(names, (QStringList{"PlayStation", "Xbox", "PC Gaming", "Nintendo", "Mobile"}));
        // Family ids overlap with platform ids: 1 is Nintendo here, but Xbox One for
        // getPlatformColor.
        QCOMPARE(ids, (QList<int>{2, 3, 4, 1, 21}));
        QCOMPARE(families.at(0).color, QColor(0xFF2196F3));
        QCOMPARE(families.at(1).color, QColor(0xFF4CAF50));
        QCOMPARE(families.at(2).color, QColor(0xFF9C27B0));
        QCOMPARE(families.at(3).color, QColor(0xFFED1C24));
        QCOMPARE(families.at(4).color, QColor(0xFF9E9E9E));
        QCOMPARE(families.at(3).asset, QStringLiteral("assets/platforms/nintendo_2.svg"));
    }

    void selectedFlagFollowsTheIds()
    {
        const QList<PlatformIconModel> rows = getNintendoChildren({7, 9});
        QStringList selected;
        for (const PlatformIconModel &row : rows) {
            if (row.selected) {
                selected << *row.name;
            }
            QCOMPARE(row.color, QColor(Qt::white));
        }
        QCOMPARE(rows.size(), 5);
        QCOMPARE(selected, (QStringList{"Switch", "DS"}));
        QCOMPARE(rows.last().spacing, 0.0);
        QCOMPARE(rows.first().spacing, 20.0);
    }

    void rowsOfEachFamily()
    {
        const QList<PlatformIconModel> pc = getPcChildren({});
        QCOMPARE(pc.size(), 1);
        QCOMPARE(*pc.first().name, QStringLiteral("PC"));
        QCOMPARE(pc.first().selected, false);
        QCOMPARE(getPlaystationChildren({}).size(), 6);
        QCOMPARE(getPlaystationChildren({}).last().spacing, 0.0);
        // Every Xbox row has spacing 15, the last included, unlike the PlayStation and Nintendo
        // rows, which end with 0.
        for (const PlatformIconModel &row : getXboxChildren({1})) {
            QCOMPARE(row.spacing, 15.0);
            QCOMPARE(row.selected, row.platformId == 1);
        }
        QCOMPARE(getMobileChildren({21}).first().size, 21);
        QVERIFY(getMobileChildren({21}).first().selected);
    }

    void rowsAreNewEachCall()
    {
        QList<PlatformIconModel> rows = getPlaystationChildren({});
        // Changing a returned row must not reach the next call, so the rows cannot come from a
        // shared list that callers can alter.
        rows[0].selected = true;
        QCOMPARE(getPlaystationChildren({}).first().selected, false);
    }

    void platformColor_data()
    {
        QTest::addColumn<int>("id");
        QTest::addColumn<QColor>("color");
        QTest::newRow("Switch") << 7 << QColor(0xFFED1C24);
        QTest::newRow("DS") << 9 << QColor(0xFFED1C24);
        QTest::newRow("Series X/S") << 186 << QColor(0xFF4CAF50);
        QTest::newRow("Xbox One is Xbox, not Nintendo") << 1 << QColor(0xFF4CAF50);
        QTest::newRow("PS5") << 187 << QColor(0xFF2196F3);
        QTest::newRow("PC") << 4 << QColor(0xFF9C27B0);
        QTest::newRow("Mobile") << 21 << QColor(0xFF9E9E9E);
        // 80 is not given the green of the newer Xbox ids; it gets the same blue as the id 0.
        QTest::newRow("older Xbox") << 80 << QColor(0xFF2196F3);
        QTest::newRow("none") << 0 << QColor(0xFF2196F3);
    }

    void platformColor()
    {
        QFETCH(int, id);
        QFETCH(QColor, color);
        QCOMPARE(getPlatformColor(id), color);
    }
};

QTEST_GUILESS_MAIN(TestPlatformsUtil)
#include "tst_platforms_util.moc"
