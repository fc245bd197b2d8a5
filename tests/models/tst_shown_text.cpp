/*
 * Checks ShownText, which shortens texts to a number of UTF-16 units and marks the cut with an
 * ellipsis that counts towards that number. The first test runs single texts through cut(); the
 * second checks that the map functions shorten the named texts and leave other entries as they
 * were.
 */
#include "models/shown_text.h"

#include <QTest>

// What the window shows of other people's one-line texts.
class TestShownText : public QObject {
    Q_OBJECT

private slots:
    void aLongTextIsCutToTheBoundWithAnEllipsis_data()
    {
        // One character outside the 16-bit range, which QString stores as two units, a surrogate
        // pair. Half a pair is not a valid character, so a cut must not fall inside it.
        const QString face = QString::fromUtf8("\xf0\x9f\x98\x80");
        QTest::addColumn<QString>("text");
        QTest::addColumn<qsizetype>("limit");
        QTest::addColumn<QString>("shown");
        QTest::newRow("short") << QStringLiteral("Bruno") << qsizetype(10) << QStringLiteral("Bruno");
        QTest::newRow("at the bound") << QStringLiteral("abcde") << qsizetype(5) << QStringLiteral("abcde");
        // Six units against a limit of 5: four are kept and the ellipsis is the fifth.
        QTest::newRow("one over") << QStringLiteral("abcdef") << qsizetype(5) << QStringLiteral("abcd…");
        // Keeping four units would take "abc" and half the pair, so the whole pair goes and the
        // result has 4 units, one below the limit.
        QTest::newRow("a pair across the cut")
            << QStringLiteral("abc") + face + QStringLiteral("xyz") << qsizetype(5) << QStringLiteral("abc…");
        // Here "ab" and the pair fill exactly four units, so the pair stays and the ellipsis makes
        // five.
        QTest::newRow("a pair before the cut")
            << QStringLiteral("ab") + face + QStringLiteral("wxyz") << qsizetype(5)
            << QStringLiteral("ab") + face + QStringLiteral("…");
        QTest::newRow("a million") << QStringLiteral("Bruno ") + QString(999994, QLatin1Char('W'))
                                   << ShownText::lineLimit
                                   << QStringLiteral("Bruno ") +
                                          QString(ShownText::lineLimit - 7, QLatin1Char('W')) +
                                          QStringLiteral("…");
    }

    void aLongTextIsCutToTheBoundWithAnEllipsis()
    {
        QFETCH(QString, text);
        QFETCH(qsizetype, limit);
        QFETCH(QString, shown);
        QCOMPARE(ShownText::cut(text, limit), shown);
        // At most the limit, not equal to it, because short texts and a dropped pair give fewer
        // units.
        QVERIFY(ShownText::cut(text, limit).size() <= limit);
    }

    void aMapHasOnlyItsNamedTextsCut()
    {
        const QString huge(1000, QLatin1Char('n'));
        const QVariantMap user{{QStringLiteral("id"), huge},
                               {QStringLiteral("name"), huge},
                               {QStringLiteral("username"), huge},
                               {QStringLiteral("status"), 3}};
        const QVariantMap shown = ShownText::userFields(user);
        QCOMPARE(shown.value(QStringLiteral("id")).toString(), huge);
        QCOMPARE(shown.value(QStringLiteral("name")).toString().size(), ShownText::lineLimit);
        QCOMPARE(shown.value(QStringLiteral("username")).toString().size(), ShownText::lineLimit);
        QCOMPARE(shown.value(QStringLiteral("status")), QVariant(3));
        // A number under a key named for cutting must come back as a number, not as text.
        const QVariantMap match =
            ShownText::cutFields({{QStringLiteral("title"), 7}}, {QStringLiteral("title")});
        QCOMPARE(match.value(QStringLiteral("title")), QVariant(7));
    }
};

QTEST_APPLESS_MAIN(TestShownText)
#include "tst_shown_text.moc"
