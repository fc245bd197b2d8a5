/*
 * Checks the platform picker's two helpers without a window: the selection's toggling and lookup,
 * and the family table's column count and order. The toggle and column cases are data-driven, so
 * each row runs on a freshly built object and no state passes between rows.
 */
#include "ui/components/platform_families.h"
#include "ui/components/platform_selection.h"

#include <QSignalSpy>
#include <QTest>

class TestPlatformSelection : public QObject {
    Q_OBJECT

private slots:
    void toggles_data()
    {
        QTest::addColumn<QList<int>>("start");
        QTest::addColumn<QList<int>>("taps");
        QTest::addColumn<QList<int>>("result");
        QTest::newRow("choose appends") << QList<int>{18} << QList<int>{187} << QList<int>{18, 187};
        QTest::newRow("choose twice clears") << QList<int>{} << QList<int>{7, 7} << QList<int>{};
        QTest::newRow("a chosen id is not added twice") << QList<int>{7} << QList<int>{4, 4} << QList<int>{7};
        // A tap on a chosen id removes both 7s here, not just the first, and leaves 4 in place.
        QTest::newRow("clearing removes every occurrence")
            << QList<int>{7, 4, 7} << QList<int>{7} << QList<int>{4};
        // Traced: 4 is appended, then 7, the second 4 takes the first away, and 21 goes last; 80
        // and 999 keep their places.
        QTest::newRow("unknown ids are kept")
            << QList<int>{80, 999} << QList<int>{4, 7, 4, 21} << QList<int>{80, 999, 7, 21};
    }

    void toggles()
    {
        QFETCH(QList<int>, start);
        QFETCH(QList<int>, taps);
        QFETCH(QList<int>, result);
        PlatformSelection selection;
        selection.setIds(start);
        // Attached after setIds, so the count below covers the taps alone.
        QSignalSpy changed(&selection, &PlatformSelection::idsChanged);
        for (int id : taps) {
            selection.toggle(id);
        }
        QCOMPARE(selection.ids(), result);
        // Every tap must signal exactly once, even when the taps cancel out and the ids end as
        // they began.
        QCOMPARE(changed.count(), taps.size());
        QCOMPARE(selection.isEmpty(), result.isEmpty());
    }

    void anySelected()
    {
        PlatformSelection selection;
        selection.setIds({4});
        QVERIFY(selection.anySelected({4, 5}));
        QVERIFY(!selection.anySelected({7, 8}));
        QVERIFY(!selection.anySelected({}));
    }

    void pickerColumns_data()
    {
        QTest::addColumn<qreal>("width");
        QTest::addColumn<int>("columns");
        // Both limits are inclusive: 600 already gives three columns and 400 two, while one unit
        // less drops a column.
        QTest::newRow("600") << 600.0 << 3;
        QTest::newRow("599") << 599.0 << 2;
        QTest::newRow("400") << 400.0 << 2;
        QTest::newRow("399") << 399.0 << 1;
    }

    void pickerColumns()
    {
        QFETCH(qreal, width);
        QFETCH(int, columns);
        QCOMPARE(PlatformFamilies().pickerColumns(width), columns);
    }

    void pickerFamiliesInTheirOrderWithChildren()
    {
        const QVariantList families = PlatformFamilies().pickerFamilies();
        QStringList names;
        for (const QVariant &family : families) {
            names << family.toMap().value(QStringLiteral("name")).toString();
            QVERIFY(!family.toMap().value(QStringLiteral("children")).toList().isEmpty());
        }
        // Compares order as well as names, and also fails on an empty list, which the loop above
        // would let through.
        QCOMPARE(names, (QStringList{"PlayStation", "Xbox", "PC Gaming", "Nintendo", "Mobile"}));
    }
};

QTEST_GUILESS_MAIN(TestPlatformSelection)
#include "tst_platform_selection.moc"
