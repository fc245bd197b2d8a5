#include "api/upload_progress.h"

#include <QTest>

class TestUploadProgress : public QObject {
    Q_OBJECT

private slots:
    void percentages_data()
    {
        QTest::addColumn<qint64>("sent");
        QTest::addColumn<qint64>("total");
        QTest::addColumn<int>("percent");
        QTest::newRow("half of 2048") << qint64(1024) << qint64(2048) << 50;
        QTest::newRow("all of 2048") << qint64(2048) << qint64(2048) << 100;
        QTest::newRow("nothing yet") << qint64(0) << qint64(2048) << 0;
        QTest::newRow("rounded") << qint64(1) << qint64(3) << 33;
        QTest::newRow("more than the total") << qint64(4096) << qint64(2048) << 100;
        QTest::newRow("unknown total") << qint64(10) << qint64(0) << -1;
        QTest::newRow("negative total") << qint64(10) << qint64(-1) << -1;
    }

    void percentages()
    {
        QFETCH(qint64, sent);
        QFETCH(qint64, total);
        QFETCH(int, percent);
        QCOMPARE(uploadPercentage(sent, total), percent < 0 ? std::nullopt : std::optional<int>(percent));
    }

    void kibibyteTexts()
    {
        QCOMPARE(kibibytes(1024), QStringLiteral("1.0"));
        QCOMPARE(kibibytes(2560), QStringLiteral("2.5"));
        QCOMPARE(kibibytes(0), QStringLiteral("0.0"));
    }
};

QTEST_GUILESS_MAIN(TestUploadProgress)
#include "tst_upload_progress.moc"
