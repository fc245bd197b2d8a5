// Replays one fuzz target over its seed corpus and every input that once
// failed it, so the normal build holds each reader to what fuzzing found.

#include <QDir>
#include <QTest>

#include <cstdint>

// Each file found under the two input directories becomes one row, and its raw bytes go unchanged
// to this linked-in entry point. QUORVANE_SOURCE_DIR and QUORVANE_FUZZ_TARGET must be set in the
// environment, since they choose the directories. A broken property aborts the process, so the
// rows after it do not run.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size);

class FuzzReplayTest : public QObject {
    Q_OBJECT

private slots:
    void seedCorpusIsPresent();
    void replay_data();
    void replay();

private:
    static QDir inputs(const QString &kind);
};

QDir FuzzReplayTest::inputs(const QString &kind)
{
    return QDir(qEnvironmentVariable("QUORVANE_SOURCE_DIR") + QStringLiteral("/fuzz/") + kind +
                QLatin1Char('/') + qEnvironmentVariable("QUORVANE_FUZZ_TARGET"));
}

void FuzzReplayTest::seedCorpusIsPresent()
{
    // A directory that does not exist lists no files, so a wrong or unset variable fails here with
    // the path it led to.
    QVERIFY2(!inputs(QStringLiteral("corpus")).entryList(QDir::Files).isEmpty(),
             qPrintable(inputs(QStringLiteral("corpus")).path()));
}

void FuzzReplayTest::replay_data()
{
    QTest::addColumn<QString>("path");
    for (const QString &kind : {QStringLiteral("corpus"), QStringLiteral("regressions")}) {
        // A missing regressions directory adds no rows. The directory in the row name keeps equal
        // file names apart.
        for (const QFileInfo &file : inputs(kind).entryInfoList(QDir::Files, QDir::Name))
            QTest::newRow(qPrintable(kind + QLatin1Char('/') + file.fileName())) << file.filePath();
    }
}

void FuzzReplayTest::replay()
{
    QFETCH(QString, path);
    QFile file(path);
    QVERIFY2(file.open(QIODevice::ReadOnly), qPrintable(path));
    const QByteArray bytes = file.readAll();
    QCOMPARE(
        LLVMFuzzerTestOneInput(reinterpret_cast<const uint8_t *>(bytes.constData()), size_t(bytes.size())),
        0);
}

QTEST_GUILESS_MAIN(FuzzReplayTest)
#include "replay_test.moc"
