/*
 * Creates, writes and reads the record of an install hand-off. pendingV3 checks the values of a
 * new record, toJson turns the record into a JSON object, and fromJson builds a record from such
 * an object. The two ways in differ in strictness: pendingV3 refuses blank or malformed values
 * with an argument error, while fromJson mostly tests JSON types and lets several fields be null.
 * A record that was read may therefore hold empty strings where a new one cannot, and its users
 * must allow for that.
 */
#include "updater/core/install/update_install_recovery_marker.h"

#include "updater/core/errors/update_argument_error.h"
#include "updater/core/errors/update_format_error.h"
#include "updater/core/release/release_text_forms.h"
#include "updater/core/update_problem_report.h"

#include <QRegularExpression>

namespace {

// A null pattern means that the text must merely not be blank. The test is made on the trimmed
// text and that same text is returned, so callers must store the result and not their argument.
// hasMatch accepts a match anywhere in the text, so a pattern has to bring its own anchors.
QString checked(const QString &value, const QString &name, const QRegularExpression *pattern,
                const QString &problem)
{
    const QString trimmed = value.trimmed();
    const bool ok = pattern ? pattern->match(trimmed).hasMatch() : !trimmed.isEmpty();
    if (!ok)
        throw UpdateArgumentError(name, problem);
    return trimmed;
}

QString notBlank(const QString &value, const QString &name)
{
    return checked(value, name, nullptr, QStringLiteral("must not be blank"));
}

// Absent becomes JSON null while an empty text stays "", so optionalMarkerText can tell the two
// apart when the marker is read again.
UpdateJsonValue optionalTextJson(const std::optional<QString> &text)
{
    return text ? UpdateJsonValue(*text) : UpdateJsonValue();
}

// A null, a number or an empty text gets the same "is missing" message as an absent key. Blanks
// are not trimmed, so a text of one space is accepted.
QString requiredMarkerText(const UpdateJsonValue &json, const QString &key)
{
    const UpdateJsonValue value = json.member(key);
    if (!value.isText() || value.toText({}).isEmpty())
        throw UpdateFormatError(QStringLiteral("Recovery marker is missing %1.").arg(key));
    return value.toText({});
}

// Null gives no value, but an empty text is returned as a present one. A wrong type is an error
// and does not count as absent.
std::optional<QString> optionalMarkerText(const UpdateJsonValue &json, const QString &key)
{
    const UpdateJsonValue value = json.member(key);
    if (value.isNull())
        return std::nullopt;
    if (!value.isText())
        throw UpdateFormatError(QStringLiteral("Recovery marker %1 must be a string or null.").arg(key));
    return value.toText({});
}

} // namespace

UpdateInstallRecoveryMarker UpdateInstallRecoveryMarker::pendingV3(
    std::optional<QString> appVersion, Moment createdAt, std::optional<QString> diagnosticsText,
    QString expectedPackageId, QString stageProvenanceSha256, QString stagingPath, QString transactionId,
    std::optional<qint64> updateBuildNumber, QString updateVersion)
{
    // The third group must begin with 1 to 5 and the fourth with 8, 9, a or b, so a version 7 UUID
    // is refused, as are upper-case digits. \z matches at the very end only, where $ would also
    // match before a closing line break.
    static const QRegularExpression uuid(
        QStringLiteral("^[0-9a-f]{8}-[0-9a-f]{4}-[1-5][0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}\\z"));
    static const QRegularExpression digest(QStringLiteral("^[0-9a-f]{64}\\z"));
    UpdateInstallRecoveryMarker marker;
    marker.transactionId = checked(transactionId, QStringLiteral("transactionId"), &uuid,
                                   QStringLiteral("must be a lowercase UUID"));
    marker.expectedPackageId = notBlank(expectedPackageId, QStringLiteral("expectedPackageId"));
    marker.updateVersion = notBlank(updateVersion, QStringLiteral("updateVersion"));
    // The channel is not a parameter but comes from UpdateProblemReport. It is checked in its
    // place among the arguments, which fixes the field that is named when more than one is bad.
    marker.channel = notBlank(UpdateProblemReport::channel(), QStringLiteral("channel"));
    marker.stagingPath = notBlank(stagingPath, QStringLiteral("stagingPath"));
    marker.stageProvenanceSha256 = checked(stageProvenanceSha256, QStringLiteral("stageProvenanceSha256"),
                                           &digest, QStringLiteral("must be lowercase 64-hex SHA-256"));
    // fromJson converts to UTC as well, so createdAt follows one convention whichever of the two
    // made the marker.
    marker.createdAt = createdAt.toUtc();
    // Both this and the platform need to be non-empty, since fromJson requires them when the
    // marker is read back.
    marker.packageVersion = UpdateProblemReport::packageVersion();
    marker.platform = UpdateProblemReport::platform();
    // The optional values are taken as given, with no trimming and no blank test; an empty text
    // stays distinct from no value.
    marker.appVersion = std::move(appVersion);
    marker.updateBuildNumber = updateBuildNumber;
    marker.diagnosticsText = std::move(diagnosticsText);
    return marker;
}

UpdateJsonValue UpdateInstallRecoveryMarker::toJson() const
{
    UpdateJsonValue json = UpdateJsonValue::object();
    json.insert(QStringLiteral("createdAt"), ReleaseTextForms::instantText(createdAt));
    json.insert(QStringLiteral("packageVersion"), packageVersion);
    json.insert(QStringLiteral("platform"), platform);
    json.insert(QStringLiteral("channel"), channel);
    json.insert(QStringLiteral("appVersion"), optionalTextJson(appVersion));
    json.insert(QStringLiteral("updateVersion"), updateVersion);
    // A build number of 0 is written as 0; null stands only for no number.
    json.insert(QStringLiteral("updateBuildNumber"),
                updateBuildNumber ? UpdateJsonValue(*updateBuildNumber) : UpdateJsonValue());
    json.insert(QStringLiteral("expectedPackageId"), expectedPackageId);
    json.insert(QStringLiteral("stagingPath"), stagingPath);
    json.insert(QStringLiteral("stageProvenanceSha256"), stageProvenanceSha256);
    json.insert(QStringLiteral("diagnosticsText"), optionalTextJson(diagnosticsText));
    json.insert(QStringLiteral("transactionId"), transactionId);
    return json;
}

UpdateInstallRecoveryMarker UpdateInstallRecoveryMarker::fromJson(const UpdateJsonValue &json)
{
    if (!json.isObject())
        throw UpdateFormatError(QStringLiteral("Recovery marker must be a JSON object."));
    UpdateInstallRecoveryMarker marker;
    // The text is kept apart from the parsed moment so that the error can quote what was actually
    // stored.
    const QString createdAt = requiredMarkerText(json, QStringLiteral("createdAt"));
    const std::optional<Moment> moment = Moment::parse(createdAt);
    if (!moment)
        throw UpdateFormatError(QStringLiteral("Recovery marker createdAt is not an ISO-8601 date: ") +
                                createdAt);
    marker.createdAt = moment->toUtc();
    marker.packageVersion = requiredMarkerText(json, QStringLiteral("packageVersion"));
    marker.platform = requiredMarkerText(json, QStringLiteral("platform"));
    marker.channel = requiredMarkerText(json, QStringLiteral("channel"));
    marker.appVersion = optionalMarkerText(json, QStringLiteral("appVersion"));
    // Null becomes an empty string because the field itself is not optional. Writing such a marker
    // again gives "" in place of the null, so the JSON changes although the record does not.
    marker.updateVersion = optionalMarkerText(json, QStringLiteral("updateVersion")).value_or(QString());
    const UpdateJsonValue buildNumber = json.member(QStringLiteral("updateBuildNumber"));
    // Null leaves the number unset. Any integer is accepted, including 0 and negative ones, but a
    // text such as "42" is an error.
    if (!buildNumber.isNull()) {
        if (!buildNumber.isInteger())
            throw UpdateFormatError(
                QStringLiteral("Recovery marker updateBuildNumber must be an integer or null."));
        marker.updateBuildNumber = buildNumber.toInteger({});
    }
    marker.expectedPackageId =
        optionalMarkerText(json, QStringLiteral("expectedPackageId")).value_or(QString());
    marker.stagingPath = optionalMarkerText(json, QStringLiteral("stagingPath")).value_or(QString());
    // The patterns of pendingV3 are not applied on reading: a digest of the wrong length or a
    // transactionId such as "x" is taken as it stands, and only a non-text value fails.
    marker.stageProvenanceSha256 =
        optionalMarkerText(json, QStringLiteral("stageProvenanceSha256")).value_or(QString());
    marker.diagnosticsText = optionalMarkerText(json, QStringLiteral("diagnosticsText"));
    marker.transactionId = optionalMarkerText(json, QStringLiteral("transactionId")).value_or(QString());
    return marker;
}
