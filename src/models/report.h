#pragma once

#include "core/moment.h"
#include "models/enumerations.h"
#include "models/ordered_json_object.h"

#include <QByteArray>
#include <QJsonObject>
#include <QJsonValue>
#include <QList>
#include <QString>

#include <utility>

// The text fields of a multipart upload, in the order they are sent.
using FormTextFields = QList<std::pair<QString, QString>>;

// A user report as the report dialog builds it; sent as a multipart form whose
// file part "media" is read from `filePath`. Never JSON.
struct UploadReportBody {
    ReportType type = ReportType::spam;
    // The reported user's id.
    QString to;
    QString description;
    // Local path of the evidence picture.
    QString filePath;

    // "type" (the position in decimal), "to", "description".
    FormTextFields formTextFields() const;
    bool operator==(const UploadReportBody &) const = default;
};

// A picked file: its content under its name.
struct UploadFile {
    QString fileName;
    QByteArray content;

    bool operator==(const UploadFile &) const = default;
};

// A problem report as the problem-report form builds it; sent as a multipart
// form whose file part "media" is `media`. Never JSON.
struct CreateBugReportDto {
    BugReportType type = BugReportType::appBug;
    QString description;
    UploadFile media;

    // "type" (the position in decimal), "description".
    FormTextFields formTextFields() const;
    bool operator==(const CreateBugReportDto &) const = default;
};

// A user report as the service stores it.
struct Report {
    // 1 reads as childAbuse; anything else, a missing key included, as spam.
    ReportType type = ReportType::spam;
    // The reporting user's id.
    QString user;
    // The reported user's id.
    QString to;
    QString description;
    // Address of the stored evidence picture.
    QString media;
    Moment date;
    // The report's state number as the service keeps it.
    qint64 status = 0;
    QString id;

    static Report fromJson(const QJsonValue &value);
    OrderedJsonObject toOrderedJson() const;
    QJsonObject toJson() const;
    bool operator==(const Report &) const = default;
};

// A problem report as the service stores it.
struct BugReportResponse {
    // A required position; one outside the order fails the read.
    BugReportType type = BugReportType::appBug;
    QString user;
    QString description;
    // Address of the stored picture.
    QString media;
    Moment date;
    // A required position; one outside the order fails the read.
    ReportStatus status = ReportStatus::open;
    QString id;

    static BugReportResponse fromJson(const QJsonValue &value);
    OrderedJsonObject toOrderedJson() const;
    QJsonObject toJson() const;
    bool operator==(const BugReportResponse &) const = default;
};
