/*
 * Runs the composite update transport against a local feed server and local files, checking size
 * caps, retries, timeouts and what is left on disk. Before each test or data row, init builds a
 * new folder, server and transport and empties the recorded waits and progress. A test then
 * scripts the server's answers, runs download through await, and inspects the destination, its
 * ".part" neighbour and the request count. Retry waits are recorded instead of slept, so the tests
 * can check the back-off without spending the time.
 */
#include "test_feed_server.h"
#include "update_test_support.h"
#include "updater/core/errors/update_argument_error.h"
#include "updater/core/errors/update_file_system_error.h"
#include "updater/core/errors/update_unsupported_error.h"
#include "updater/io/composite_update_transport.h"
#include "updater/io/update_download_size_limit_error.h"
#include "updater/io/update_http_error.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

using Mode = TestFeedServer::Mode;
using Response = TestFeedServer::Response;

namespace {

// A file that cannot be opened reads as empty, the same as an empty one, so tests that need a file
// to be absent ask QFile::exists instead.
QByteArray readFile(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Replaces earlier content but creates no folders: a test that writes to the destination first has
// to make "out" itself.
void writeFile(const QString &path, const QByteArray &content)
{
    QFile file(path);
    file.open(QIODevice::WriteOnly | QIODevice::Truncate);
    file.write(content);
}

} // namespace

class TestUpdateTransports : public QObject {
    Q_OBJECT

private slots:
    void init();
    void downloadsAndReportsProgress();
    void acceptsBodiesAtTheCap_data();
    void acceptsBodiesAtTheCap();
    void refusesBodiesOverTheCap_data();
    void refusesBodiesOverTheCap();
    void failsAtOnceOnAClientError();
    void retriesServerErrorsWithGrowingWaits();
    void recoversAfterARetryableError();
    void refusesPartialContentWithoutARange();
    void retriesTruncatedBodies();
    void timesOutSilentPeers_data();
    void timesOutSilentPeers();
    void keepsTheOldDestinationUntilComplete();
    void createsMissingDirectories();
    void refusesNegativeCapsAndOtherSchemes();
    void copiesFiles();
    void refusesMissingOrLargeFiles();

private:
    void useTransportWithin(std::chrono::milliseconds limit);
    QCoro::Task<> download(QUrl uri, qint64 cap);

    // Owns the files of the current test. Replacing it in init deletes the previous folder with
    // everything in it.
    std::unique_ptr<QTemporaryDir> m_dir;
    QString m_destination;
    std::unique_ptr<TestFeedServer> m_server;
    std::unique_ptr<CompositeUpdateTransport> m_transport;
    // The waits asked for between attempts, in milliseconds and in order. Empty means no retry was
    // scheduled.
    QList<qint64> m_waits;
    // Pairs of bytes received and total bytes, with -1 as the total when it is not known.
    QList<std::pair<qint64, qint64>> m_progress;
};

// Qt Test calls this before every test function and again before every data row, so no row sees
// another's files, request counts or waits.
void TestUpdateTransports::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
    // The folder "out" is deliberately not created here, so a plain download also has to make its
    // own parent folder.
    m_destination = m_dir->filePath(QStringLiteral("out/file.bin"));
    m_server = std::make_unique<TestFeedServer>();
    m_waits.clear();
    m_progress.clear();
    // Long enough that a loaded machine never times a healthy peer out, which
    // would retry and count a second request.
    useTransportWithin(std::chrono::seconds(10));
}

// Replaces the transport with one whose connect and idle timeouts are both the given limit. A test
// may call it again after init to shorten them, as long as no download is running.
void TestUpdateTransports::useTransportWithin(std::chrono::milliseconds limit)
{
    // Retries are observed, not waited for.
    auto delay = [this](std::chrono::milliseconds wait) -> QCoro::Task<> {
        m_waits << wait.count();
        // Hands back a task that finishes without suspending, so the next attempt follows at once.
        // The inner lambda captures nothing, so its coroutine does not depend on the closure,
        // which is gone by the time the task is awaited.
        return []() -> QCoro::Task<> { co_return; }();
    };
    HttpUpdateTransport::Timeouts timeouts;
    timeouts.connect = limit;
    timeouts.idle = limit;
    m_transport = std::make_unique<CompositeUpdateTransport>(
        std::make_unique<HttpUpdateTransport>(UpdateRetryPolicy(), timeouts, delay));
}

// Takes its arguments by value because a coroutine keeps such copies in its frame, where they
// outlast every suspension. A failure comes out of the await in the calling test.
QCoro::Task<> TestUpdateTransports::download(QUrl uri, qint64 cap)
{
    DownloadProgress progress = [this](qint64 received, std::optional<qint64> total) {
        m_progress.append({received, total.value_or(-1)});
    };
    // A copy in the coroutine frame, so the path stays the same for the whole download whatever
    // happens to the member.
    const QString destination = m_destination;
    co_await m_transport->downloadBounded(uri, destination, cap, progress);
}

void TestUpdateTransports::downloadsAndReportsProgress()
{
    const QByteArray body(200000, 'b');
    m_server->serve(QStringLiteral("/a"), body);
    await(download(m_server->url(QStringLiteral("/a")), 1000000));
    QCOMPARE(readFile(m_destination), body);
    // The partial file must be gone once the download has succeeded.
    QVERIFY(!QFile::exists(m_destination + QStringLiteral(".part")));
    QVERIFY(!m_progress.isEmpty());
    // The last report has to show the full size on both sides, so progress ends at 100 percent.
    QCOMPARE(m_progress.last(), (std::pair<qint64, qint64>(200000, 200000)));
    // A fresh download asks for the whole body. This is also why a 206 answer is refused in a
    // later test.
    QVERIFY(m_server->lastRangeHeader().isEmpty());
}

// The cap is inclusive: 1000 bytes pass under a cap of 1000, with or without a declared length.
void TestUpdateTransports::acceptsBodiesAtTheCap_data()
{
    QTest::addColumn<int>("status");
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<bool>("declareLength");
    QTest::newRow("exactly the cap") << 200 << QByteArray(1000, 'x') << true;
    QTest::newRow("exactly the cap, no length") << 200 << QByteArray(1000, 'x') << false;
    QTest::newRow("empty body") << 200 << QByteArray() << true;
    QTest::newRow("204") << 204 << QByteArray() << false;
}

void TestUpdateTransports::acceptsBodiesAtTheCap()
{
    QFETCH(int, status);
    QFETCH(QByteArray, body);
    QFETCH(bool, declareLength);
    m_server->serve(QStringLiteral("/a"), {Response{status, body, Mode::normal, declareLength}});
    // Rows without a body run with a cap of 0, which is therefore a valid cap and not a sign for
    // "no limit".
    await(download(m_server->url(QStringLiteral("/a")), body.isEmpty() ? 0 : 1000));
    QCOMPARE(readFile(m_destination), body);
}

void TestUpdateTransports::refusesBodiesOverTheCap_data()
{
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<int>("mode");
    QTest::addColumn<bool>("declareLength");
    QTest::addColumn<qint64>("observed");
    // One byte over the cap is enough. With a declared length the excess is known from the
    // headers; without one it shows only as the bytes arrive.
    QTest::newRow("declared length above the cap")
        << QByteArray(1001, 'x') << int(Mode::normal) << true << qint64(1001);
    QTest::newRow("undeclared body above the cap")
        << QByteArray(1001, 'x') << int(Mode::normal) << false << qint64(1001);
    // The -1 skips the check of the observed size, since how far an endless body gets past the cap
    // depends on how its data arrives.
    QTest::newRow("endless body") << QByteArray() << int(Mode::endless) << false << qint64(-1);
}

void TestUpdateTransports::refusesBodiesOverTheCap()
{
    QFETCH(QByteArray, body);
    QFETCH(int, mode);
    QFETCH(bool, declareLength);
    QFETCH(qint64, observed);
    writeFile(m_dir->filePath(QStringLiteral("placeholder")), "x");
    QVERIFY(QDir().mkpath(m_dir->filePath(QStringLiteral("out"))));
    // Puts an older file in place to show that exceeding the cap removes it, whereas a server
    // error leaves it alone (see keepsTheOldDestinationUntilComplete).
    writeFile(m_destination, "previous");
    m_server->serve(QStringLiteral("/a"), {Response{200, body, Mode(mode), declareLength}});
    try {
        await(download(m_server->url(QStringLiteral("/a")), 1000));
        QFAIL("the download passed its cap");
    } catch (const UpdateDownloadSizeLimitError &error) {
        QCOMPARE(error.maximumBytes(), 1000);
        if (observed >= 0)
            QCOMPARE(error.observedBytes(), observed);
        QVERIFY(error.message().startsWith(QStringLiteral("Update download from http://127.0.0.1:")));
    }
    QVERIFY(!QFile::exists(m_destination));
    QVERIFY(!QFile::exists(m_destination + QStringLiteral(".part")));
    // Another attempt would meet the same cap, so this failure is not retried.
    QCOMPARE(m_server->requestCount(QStringLiteral("/a")), 1);
}

void TestUpdateTransports::failsAtOnceOnAClientError()
{
    // Nothing is served under this path, so the server answers 404.
    const QUrl url = m_server->url(QStringLiteral("/missing"));
    expectFailure<UpdateHttpError>([&] { await(download(url, 1000)); },
                                   QStringLiteral("Failed to download %1: HTTP 404").arg(url.toString()));
    QCOMPARE(m_server->requestCount(QStringLiteral("/missing")), 1);
    QVERIFY(m_waits.isEmpty());
}

void TestUpdateTransports::retriesServerErrorsWithGrowingWaits()
{
    m_server->serve(QStringLiteral("/busy"), {Response{503, "busy"}});
    const QUrl url = m_server->url(QStringLiteral("/busy"));
    expectFailure<UpdateHttpError>([&] { await(download(url, 1000)); },
                                   QStringLiteral("Failed to download %1: HTTP 503").arg(url.toString()));
    // Three attempts in all, with a wait only between them: 500 ms after the first, twice that
    // after the second, none after the last.
    QCOMPARE(m_server->requestCount(QStringLiteral("/busy")), 3);
    QCOMPARE(m_waits, (QList<qint64>{500, 1000}));
    QVERIFY(!QFile::exists(m_destination + QStringLiteral(".part")));
}

void TestUpdateTransports::recoversAfterARetryableError()
{
    // 429 is a client error by number but counts as retryable, unlike 404. The second answer
    // succeeds, so only the first wait is recorded.
    m_server->serve(QStringLiteral("/flaky"), {Response{429, "slow down"}, Response{200, "payload"}});
    await(download(m_server->url(QStringLiteral("/flaky")), 1000));
    QCOMPARE(readFile(m_destination), QByteArray("payload"));
    QCOMPARE(m_waits, QList<qint64>{500});
}

void TestUpdateTransports::refusesPartialContentWithoutARange()
{
    m_server->serve(QStringLiteral("/part"), {Response{206, "partial"}});
    const QUrl url = m_server->url(QStringLiteral("/part"));
    expectFailure<UpdateHttpError>(
        [&] { await(download(url, 1000)); },
        QStringLiteral("Unexpected partial content for %1: HTTP 206").arg(url.toString()));
    // A server that answers a plain request with a part is not asked again.
    QCOMPARE(m_server->requestCount(QStringLiteral("/part")), 1);
    QVERIFY(!QFile::exists(m_destination));
}

void TestUpdateTransports::retriesTruncatedBodies()
{
    m_server->serve(QStringLiteral("/cut"), {Response{200, QByteArray(5000, 'c'), Mode::truncated}});
    // The cap of 10000 is well above the 5000-byte body, so the failure can only come from the
    // cut. It is retried like a server error, and no attempt may leave its fragment behind.
    QVERIFY_THROWS_EXCEPTION(UpdateHttpError, await(download(m_server->url(QStringLiteral("/cut")), 10000)));
    QCOMPARE(m_server->requestCount(QStringLiteral("/cut")), 3);
    QVERIFY(!QFile::exists(m_destination));
    QVERIFY(!QFile::exists(m_destination + QStringLiteral(".part")));
}

void TestUpdateTransports::timesOutSilentPeers_data()
{
    QTest::addColumn<int>("mode");
    QTest::addColumn<QString>("messageStart");
    // The two rows tell the timeouts apart by message: the first peer never answers, the second
    // sends its headers and then goes quiet.
    QTest::newRow("no answer") << int(Mode::silent) << "Timed out connecting to ";
    QTest::newRow("stall after the headers") << int(Mode::stallAfterHeaders) << "Download from ";
}

void TestUpdateTransports::timesOutSilentPeers()
{
    QFETCH(int, mode);
    QFETCH(QString, messageStart);
    // Each of the three attempts has to run into the limit, so a row takes a little over a second
    // instead of the thirty that init's limit would cost.
    useTransportWithin(std::chrono::milliseconds(400));
    m_server->serve(QStringLiteral("/slow"), {Response{200, QByteArray(10, 's'), Mode(mode)}});
    try {
        await(download(m_server->url(QStringLiteral("/slow")), 1000));
        QFAIL("a silent peer held the download");
    } catch (const UpdateHttpError &error) {
        QVERIFY2(error.message().startsWith(messageStart), qPrintable(error.message()));
        QVERIFY(error.retryable());
    }
    QCOMPARE(m_server->requestCount(QStringLiteral("/slow")), 3);
    QVERIFY(!QFile::exists(m_destination + QStringLiteral(".part")));
}

// The old file survives a download that fails on every attempt and gives way only to a complete
// new one.
void TestUpdateTransports::keepsTheOldDestinationUntilComplete()
{
    QVERIFY(QDir().mkpath(m_dir->filePath(QStringLiteral("out"))));
    writeFile(m_destination, "previous");
    m_server->serve(QStringLiteral("/gone"), {Response{500, "error"}});
    QVERIFY_THROWS_EXCEPTION(UpdateHttpError, await(download(m_server->url(QStringLiteral("/gone")), 1000)));
    QCOMPARE(readFile(m_destination), QByteArray("previous"));
    m_server->serve(QStringLiteral("/new"), "replacement");
    await(download(m_server->url(QStringLiteral("/new")), 1000));
    QCOMPARE(readFile(m_destination), QByteArray("replacement"));
}

void TestUpdateTransports::createsMissingDirectories()
{
    m_destination = m_dir->filePath(QStringLiteral("a/b/c/file"));
    m_server->serve(QStringLiteral("/a"), "deep");
    await(download(m_server->url(QStringLiteral("/a")), 100));
    QCOMPARE(readFile(m_destination), QByteArray("deep"));
}

void TestUpdateTransports::refusesNegativeCapsAndOtherSchemes()
{
    try {
        // Nothing is served here because the cap is to be refused before any request.
        await(download(m_server->url(QStringLiteral("/a")), -1));
        QFAIL("a negative cap was accepted");
    } catch (const UpdateArgumentError &error) {
        QCOMPARE(error.name(), QStringLiteral("maximumBytes"));
    }
    // The missing folder shows that the argument is checked before the disk is touched.
    QVERIFY(!QDir(m_dir->filePath(QStringLiteral("out"))).exists());
    expectFailure<UpdateUnsupportedError>(
        [&] { await(download(QUrl(QStringLiteral("ftp://127.0.0.1/x")), 10)); },
        QStringLiteral("Unsupported update URL scheme: ftp"));
}

void TestUpdateTransports::copiesFiles()
{
    const QString source = m_dir->filePath(QStringLiteral("source.bin"));
    writeFile(source, QByteArray(150000, 'f'));
    // A file URL goes through the same transport and obeys the same inclusive cap: 150000 bytes
    // under a cap of 150000.
    await(download(QUrl::fromLocalFile(source), 150000));
    QCOMPARE(readFile(m_destination), QByteArray(150000, 'f'));
    QCOMPARE(m_progress.last(), (std::pair<qint64, qint64>(150000, 150000)));
}

void TestUpdateTransports::refusesMissingOrLargeFiles()
{
    const QString missing = m_dir->filePath(QStringLiteral("missing"));
    try {
        await(download(QUrl::fromLocalFile(missing), 10));
        QFAIL("a missing file was copied");
    } catch (const UpdateFileSystemError &error) {
        // The error names the source that is missing, not the destination.
        QCOMPARE(error.path(), missing);
        QVERIFY(error.message().startsWith(QStringLiteral("Update file not found")));
    }
    const QString large = m_dir->filePath(QStringLiteral("large"));
    // Eleven bytes against a cap of ten: local files are refused by the same error as downloads,
    // and neither destination nor partial file remains.
    writeFile(large, QByteArray(11, 'l'));
    QVERIFY_THROWS_EXCEPTION(UpdateDownloadSizeLimitError, await(download(QUrl::fromLocalFile(large), 10)));
    QVERIFY(!QFile::exists(m_destination));
    QVERIFY(!QFile::exists(m_destination + QStringLiteral(".part")));
}

QTEST_GUILESS_MAIN(TestUpdateTransports)
#include "tst_update_transports.moc"
