/*
 * Builds the text parts of the two upload forms and converts stored reports from and to JSON. An
 * enumeration travels as its position, in decimal text in a form and as a number in JSON. The two
 * fromJson functions go through the StrictJson readers but differ in how they take type and
 * status. Each toJson is derived from toOrderedJson, so a record's written keys are listed in one
 * place.
 */
#include "models/report.h"

#include "models/record_json.h"

using namespace Qt::StringLiterals;
using namespace StrictJson;

// filePath is left out because the file part is not a text field. The position goes out as text:
// position 1 becomes "1".
FormTextFields UploadReportBody::formTextFields() const
{
    return {{u"type"_s, QString::number(EnumInfo::position(type))},
            {u"to"_s, to},
            {u"description"_s, description}};
}

FormTextFields CreateBugReportDto::formTextFields() const
{
    return {{u"type"_s, QString::number(EnumInfo::position(type))}, {u"description"_s, description}};
}

Report Report::fromJson(const QJsonValue &value)
{
    const QJsonObject o = toObject(value, u"Report"_s);
    Report report;
    const QJsonValue type = o.value(u"type"_s);
    // The integer test comes first, so toInteger sees only integers. 0, 2, null and the text "1"
    // all read as spam, and the received number is not kept for writing back.
    report.type = isInteger(type) && type.toInteger() == 1 ? ReportType::childAbuse : ReportType::spam;
    report.user = requireString(o, u"user"_s);
    report.to = requireString(o, u"to"_s);
    report.description = requireString(o, u"description"_s);
    report.media = requireString(o, u"media"_s);
    report.date = requireDate(o, u"date"_s);
    // Kept as a plain number and not matched to ReportStatus, so a state unknown to the client
    // survives reading and writing.
    report.status = requireInt(o, u"status"_s);
    report.id = requireString(o, u"_id"_s);
    return report;
}

OrderedJsonObject Report::toOrderedJson() const
{
    return OrderedJsonObject()
        .add(u"type"_s, RecordJson::position(type))
        .add(u"user"_s, user)
        .add(u"to"_s, to)
        .add(u"description"_s, description)
        .add(u"media"_s, media)
        .add(u"date"_s, RecordJson::date(date))
        .add(u"status"_s, status)
        .add(u"_id"_s, id);
}

QJsonObject Report::toJson() const
{
    return toOrderedJson().toObject();
}

BugReportResponse BugReportResponse::fromJson(const QJsonValue &value)
{
    const QJsonObject o = toObject(value, u"BugReportResponse"_s);
    BugReportResponse report;
    // The enumeration must be named, since the arguments don't reveal it. A position outside the
    // order throws, so no partly filled record is returned.
    report.type = RecordJson::requirePosition<BugReportType>(o, u"type"_s);
    report.user = requireString(o, u"user"_s);
    report.description = requireString(o, u"description"_s);
    report.media = requireString(o, u"media"_s);
    report.date = requireDate(o, u"date"_s);
    report.status = RecordJson::requirePosition<ReportStatus>(o, u"status"_s);
    report.id = requireString(o, u"_id"_s);
    return report;
}

OrderedJsonObject BugReportResponse::toOrderedJson() const
{
    return OrderedJsonObject()
        .add(u"type"_s, RecordJson::position(type))
        .add(u"user"_s, user)
        .add(u"description"_s, description)
        .add(u"media"_s, media)
        .add(u"date"_s, RecordJson::date(date))
        .add(u"status"_s, RecordJson::position(status))
        .add(u"_id"_s, id);
}

QJsonObject BugReportResponse::toJson() const
{
    return toOrderedJson().toObject();
}
