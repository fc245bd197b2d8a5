/*
 * Checks how Report and BugReportResponse are read from and written to JSON, and which text fields
 * the two upload forms send. The registry ties a record name to its type and a fixture file. The
 * data slots for the record checks fill rows that pick a record by that name, and the slot of the
 * same name hands the registry to a shared checker from record_table.h. Qt Test calls a _data slot
 * before its test slot, so the columns exist by the time a row is checked. The form check needs no
 * registry: its rows hold both the produced and the expected fields.
 */
#include "models/report.h"
#include "record_table.h"

#include <QTest>

using namespace RecordTable;
using namespace Qt::StringLiterals;

static const Registry &registry()
{
    // Built on the first call and then reused by the record checks. The keys must stay equal to
    // the names that the rows below pass as their first argument.
    static const Registry records{
        {u"Report"_s, entry<Report>("report.json")},
        {u"BugReportResponse"_s, entry<BugReportResponse>("bug_report.json")},
    };
    return records;
}

class TestReportRecords : public QObject {
    Q_OBJECT

private slots:
    void roundTrip_data()
    {
        addRoundTripColumns();
        addRoundTripRow("Report", "type user to description media date status _id");
        addRoundTripRow("BugReportResponse", "type user description media date status _id");
    }
    void roundTrip() { checkRoundTrip(registry()); }

    void requiredKeys_data()
    {
        addColumns();
        // "type" is left out here but listed for BugReportResponse: a Report without it still
        // reads, with type 0, as positions_data() expects.
        addRequiredKeyRows("Report", {{"user", Kind::text},
                                      {"to", Kind::text},
                                      {"description", Kind::text},
                                      {"media", Kind::text},
                                      {"date", Kind::date},
                                      {"status", Kind::integer},
                                      {"_id", Kind::text}});
        addRequiredKeyRows("BugReportResponse", {{"type", Kind::integer},
                                                 {"user", Kind::text},
                                                 {"description", Kind::text},
                                                 {"media", Kind::text},
                                                 {"date", Kind::date},
                                                 {"status", Kind::integer},
                                                 {"_id", Kind::text}});
        // A Report takes its status as a plain number, so 7 stays 7, while BugReportResponse
        // accepts 0 to 3 and fails on 4.
        addReadRow("Report", "status", u"any number"_s, 7, 7);
    }
    void requiredKeys() { checkChangedKey(registry()); }

    void positions_data()
    {
        addColumns();
        addReadRow("Report", "type", u"1"_s, 1, 1);
        // Apart from 0 itself, these values name no usable type, and the expected result is 0 for
        // them too. The text "1" matters most: if it were converted to a number, the result would
        // be 1 and the row would fail.
        for (const auto &[label, value] :
             QList<std::pair<QString, QJsonValue>>{{u"0"_s, 0},
                                                   {u"5"_s, 5},
                                                   {u"-1"_s, -1},
                                                   {u"text 1"_s, u"1"_s},
                                                   {u"null"_s, QJsonValue::Null},
                                                   {u"missing"_s, QJsonValue::Undefined}}) {
            addReadRow("Report", "type", label, value, 0);
        }
        // BugReportResponse is strict where Report falls back: 0 and 1 are read as they are, and
        // the neighbours on both sides, 2 and -1, must end in a RangeError.
        for (int position = 0; position < 2; ++position)
            addReadRow("BugReportResponse", "type", QString::number(position), position, position);
        addRow("BugReportResponse", "type", u"2"_s, 2, u"RangeError"_s);
        addRow("BugReportResponse", "type", u"-1"_s, -1, u"RangeError"_s);
        for (int position = 0; position < 4; ++position)
            addReadRow("BugReportResponse", "status", QString::number(position), position, position);
        addRow("BugReportResponse", "status", u"4"_s, 4, u"RangeError"_s);
    }
    void positions() { checkChangedKey(registry()); }

    void dates_data()
    {
        addColumns();
        addDateRows("Report", "date");
        addDateRows("BugReportResponse", "date");
    }
    void dates() { checkChangedKey(registry()); }

    void uploadFormsSendThePositionAsText_data()
    {
        QTest::addColumn<FormTextFields>("fields");
        QTest::addColumn<FormTextFields>("expected");
        // The last argument is a file path. It must not turn up among the expected text fields,
        // which hold just the type, the receiver and the description.
        const UploadReportBody report{ReportType::childAbuse, u"u2"_s, u"abusive"_s, u"/tmp/evidence.png"_s};
        QTest::newRow("child-abuse report")
            << report.formTextFields()
            << FormTextFields{{u"type"_s, u"1"_s}, {u"to"_s, u"u2"_s}, {u"description"_s, u"abusive"_s}};
        const UploadReportBody spam{ReportType::spam, u"u3"_s, u"ads"_s, u"/tmp/e.png"_s};
        QTest::newRow("spam report") << spam.formTextFields()
                                     << FormTextFields{{u"type"_s, u"0"_s},
                                                       {u"to"_s, u"u3"_s},
                                                       {u"description"_s, u"ads"_s}};
        // This form has no receiver, so two fields are expected, and the attached bytes are not
        // among them.
        const CreateBugReportDto bug{
            BugReportType::other, u"crash"_s, {u"shot.png"_s, QByteArray("\x89PNG")}};
        QTest::newRow("problem report of type other")
            << bug.formTextFields() << FormTextFields{{u"type"_s, u"1"_s}, {u"description"_s, u"crash"_s}};
    }
    void uploadFormsSendThePositionAsText()
    {
        QFETCH(FormTextFields, fields);
        QFETCH(FormTextFields, expected);
        QCOMPARE(fields, expected);
    }
};

QTEST_GUILESS_MAIN(TestReportRecords)
#include "tst_report_records.moc"
