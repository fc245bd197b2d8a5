#include "updater/core/signature/release_signature.h"

#include "updater/core/json/update_json_object_reader.h"

ReleaseSignature ReleaseSignature::fromJson(const UpdateJsonValue &json)
{
    const UpdateJsonObjectReader reader(json, QStringLiteral("signature"));
    return {reader.text(QStringLiteral("algorithm")), reader.text(QStringLiteral("publicKeyId")),
            reader.text(QStringLiteral("value"))};
}

UpdateJsonValue ReleaseSignature::toJson() const
{
    UpdateJsonValue json = UpdateJsonValue::object();
    json.insert(QStringLiteral("algorithm"), algorithm);
    json.insert(QStringLiteral("publicKeyId"), publicKeyId);
    json.insert(QStringLiteral("value"), value);
    return json;
}

ReleaseSignature ReleaseSignature::copyWith(const QString &newValue) const
{
    return {algorithm, publicKeyId, newValue};
}
