/*
 * Reads and writes the hint, insisting on a download address and leaving the message optional.
 * Wrong input ends in an UpdateFormatError before any field is filled.
 */
#include "updater/core/release/release_fresh_install.h"

#include "updater/core/errors/update_format_error.h"
#include "updater/core/release/release_text_forms.h"

ReleaseFreshInstall ReleaseFreshInstall::fromJson(const UpdateJsonValue &json)
{
    const UpdateJsonValue downloadUrl = json.member(QStringLiteral("downloadUrl"));
    // isText is tested first, so toText cannot throw and its empty name never reaches a message.
    // The trim serves this test alone; parseUrl later gets the text as written.
    if (!downloadUrl.isText() || downloadUrl.toText({}).trimmed().isEmpty())
        throw UpdateFormatError(QStringLiteral("freshInstall.downloadUrl must be a non-empty string."));
    const UpdateJsonValue message = json.member(QStringLiteral("message"));
    if (!message.isNull() && !message.isText())
        throw UpdateFormatError(QStringLiteral("freshInstall.message must be a string when present."));
    ReleaseFreshInstall result;
    // Missing and null both leave the message unset, while an empty text is kept and written back.
    if (message.isText())
        result.message = message.toText({});
    result.downloadUrl = ReleaseTextForms::parseUrl(downloadUrl.toText({}));
    return result;
}

UpdateJsonValue ReleaseFreshInstall::toJson() const
{
    UpdateJsonValue json = UpdateJsonValue::object();
    json.insert(QStringLiteral("downloadUrl"), ReleaseTextForms::urlText(downloadUrl));
    if (message)
        json.insert(QStringLiteral("message"), *message);
    return json;
}
