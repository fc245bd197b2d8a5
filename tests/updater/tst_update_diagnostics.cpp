#include "update_test_support.h"
#include "updater/core/errors/update_format_error.h"
#include "updater/core/errors/update_state_error.h"
#include "updater/core/update_diagnostics_recorder.h"

namespace {

std::exception_ptr failure(const QString &message)
{
    return std::make_exception_ptr(UpdateStateError(message));
}

QStringList linesOf(const UpdateProblemReport &report)
{
    return report.toPlainText().split(QLatin1Char('\n'));
}

} // namespace

class TestUpdateDiagnostics : public QObject {
    Q_OBJECT

private slots:
    void keepsTheNewestEighty();
    void clearResetsTheOmittedCount();
    void boundsAReportOfAHundred();
    void writesTheReport();
    void leavesOutEmptyOptionalLines();
    void redacts_data();
    void redacts();
};

void TestUpdateDiagnostics::keepsTheNewestEighty()
{
    UpdateDiagnosticsRecorder recorder;
    for (int i = 0; i < 81; ++i)
        recorder.record(UpdateDiagnosticLevel::info, QStringLiteral("step %1").arg(i),
                        UpdateDiagnosticStage::download);
    QCOMPARE(recorder.entries().size(), size_t(80));
    QCOMPARE(recorder.entries().front().message, QStringLiteral("step 1"));
    const UpdateProblemReport report =
        recorder.buildReport(std::nullopt, failure(QStringLiteral("x")), std::nullopt, std::nullopt);
    QVERIFY(linesOf(report).contains(QStringLiteral("Entries omitted: 1 older entries")));
}

void TestUpdateDiagnostics::clearResetsTheOmittedCount()
{
    UpdateDiagnosticsRecorder recorder;
    for (int i = 0; i < 85; ++i)
        recorder.record(UpdateDiagnosticLevel::info, QStringLiteral("step"), UpdateDiagnosticStage::check);
    recorder.clear();
    recorder.record(UpdateDiagnosticLevel::warning, QStringLiteral("after"), UpdateDiagnosticStage::check);
    const UpdateProblemReport report =
        recorder.buildReport(std::nullopt, failure(QStringLiteral("x")), std::nullopt, std::nullopt);
    QCOMPARE(report.omittedEntries(), 0);
    QVERIFY(!report.toPlainText().contains(QStringLiteral("Entries omitted")));
}

void TestUpdateDiagnostics::boundsAReportOfAHundred()
{
    std::vector<UpdateDiagnosticEntry> entries;
    for (int i = 0; i < 100; ++i)
        entries.push_back({Moment::now(), UpdateDiagnosticStage::verify, UpdateDiagnosticLevel::info,
                           QString::number(i), nullptr});
    const UpdateProblemReport report(Moment::now(), entries, 3, std::nullopt, std::nullopt, std::nullopt,
                                     failure("x"));
    QCOMPARE(report.entries().size(), size_t(80));
    QCOMPARE(report.entries().front().message, QStringLiteral("20"));
    QCOMPARE(report.omittedEntries(), 23);
}

void TestUpdateDiagnostics::writesTheReport()
{
    const Moment generated = *Moment::parse(QStringLiteral("2030-05-06T07:08:09.123456Z"));
    const Moment stamp = *Moment::parse(QStringLiteral("2030-05-06T07:08:00Z"));
    std::vector<UpdateDiagnosticEntry> entries{
        {stamp, UpdateDiagnosticStage::download, UpdateDiagnosticLevel::info,
         QStringLiteral("GET https://a.example/x?token=abc&page=2"), nullptr},
        {stamp.toLocal(), UpdateDiagnosticStage::cleanup, UpdateDiagnosticLevel::error,
         QStringLiteral("Removed."),
         std::make_exception_ptr(UpdateFormatError(QStringLiteral("bad secret=s3")))},
        {stamp, UpdateDiagnosticStage::stage, UpdateDiagnosticLevel::warning, QStringLiteral("plain"),
         std::make_exception_ptr(StateError(QStringLiteral("core")))},
    };
    const UpdateProblemReport report(generated, entries, 0, QStringLiteral("1.0.0+3"),
                                     QStringLiteral("2.0.0"), QStringLiteral("/tmp/desktop_updater_stage_x"),
                                     failure(QStringLiteral("Download failed.")));
    const QString expected = QStringLiteral(
        "Update Problem Report\n"
        "Generated: 2030-05-06T07:08:09.123456Z\n"
        "Package version: 3.1.6\n"
        "Platform: linux\n"
        "Channel: stable\n"
        "App version: 1.0.0+3\n"
        "Update version: 2.0.0\n"
        "Staging path: /tmp/desktop_updater_stage_x\n"
        "Failure: Download failed.\n"
        "\n"
        "Diagnostics:\n"
        "[2030-05-06T07:08:00.000Z] INFO download: GET https://a.example/x?token=<redacted>&page=2\n"
        "[2030-05-06T07:08:00.000Z] ERROR cleanup: Removed.\n"
        "  Error: bad secret=<redacted>\n"
        "[2030-05-06T07:08:00.000Z] WARNING stage: plain\n"
        "  Error: Bad state: core");
    QCOMPARE(report.toPlainText(), expected);
}

void TestUpdateDiagnostics::leavesOutEmptyOptionalLines()
{
    const UpdateProblemReport report(Moment::now(), {}, 0, QString(), std::nullopt, QString(),
                                     failure(QStringLiteral("x")));
    const QString text = report.toPlainText();
    QVERIFY(!text.contains(QStringLiteral("App version")));
    QVERIFY(!text.contains(QStringLiteral("Update version")));
    QVERIFY(!text.contains(QStringLiteral("Staging path")));
    QVERIFY(text.endsWith(QStringLiteral("\nDiagnostics:")));
}

void TestUpdateDiagnostics::redacts_data()
{
    QTest::addColumn<QString>("input");
    QTest::addColumn<QString>("output");
    QTest::newRow("authorization header then comma") << "Authorization: Bearer abc.def, then more words"
                                                     << "Authorization: <redacted>, then more words";
    QTest::newRow("authorization header before another secret")
        << "authorization: Basic dXNlcg== api_key=k1"
        << "authorization: <redacted> api_key=<redacted>";
    QTest::newRow("header at a line end") << "x\nAUTHORIZATION : Token t\ny"
                                          << "x\nAUTHORIZATION: <redacted>\ny";
    QTest::newRow("query token then page") << "https://a/x?access_token=abc&page=2"
                                           << "https://a/x?access_token=<redacted>&page=2";
    QTest::newRow("mixed case name ending in Key") << "apiKey: 123 rest"
                                                   << "apiKey: <redacted> rest";
    QTest::newRow("hyphen before signature") << "x-signature=abcd;"
                                             << "x-signature=<redacted>;";
    QTest::newRow("name beginning with key") << "keyboardLayout=de"
                                             << "keyboardLayout=<redacted>";
    QTest::newRow("name ending in key") << "monkey=banana"
                                        << "monkey=<redacted>";
    QTest::newRow("password with spaces around") << "password = hunter2"
                                                 << "password=<redacted>";
    QTest::newRow("bare bearer credential") << "sent Bearer eyJhbGciOi.x_y-z end"
                                            << "sent Bearer <redacted> end";
    QTest::newRow("user and password in an address")
        << "GET https://alice:s3cr3t@feed.example/app-release failed"
        << "GET https://<redacted>@feed.example/app-release failed";
    QTest::newRow("user alone in an address") << "ftp://bob@host/x"
                                              << "ftp://<redacted>@host/x";
    QTest::newRow("nothing secret") << "Downloaded 5 bytes to /tmp/x"
                                    << "Downloaded 5 bytes to /tmp/x";
}

void TestUpdateDiagnostics::redacts()
{
    QFETCH(QString, input);
    QFETCH(QString, output);
    QCOMPARE(UpdateProblemReport::redact(input), output);
}

QTEST_GUILESS_MAIN(TestUpdateDiagnostics)
#include "tst_update_diagnostics.moc"
