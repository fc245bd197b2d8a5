/*
 * Converts the install section of a release between JSON and typed blocks. Reading takes the
 * strategy and passes each platform block that is present to its own reader; writing puts back the
 * blocks that are set, with their defaults spelled out. Both directions have to agree on keys and
 * defaults, because the written form is signed and a default filled in on reading becomes an
 * explicit value there. Strategy names and launch modes are carried as plain text and not checked
 * against a list here.
 */
#include "updater/core/release/release_install.h"

#include "updater/core/errors/update_format_error.h"
#include "updater/core/json/update_json_object_reader.h"

namespace {

// Null counts as the empty list, while one element that is not a string fails the whole list.
// Order, duplicates and empty strings are kept. `path` serves only the error text.
QStringList textList(const UpdateJsonValue &value, const QString &path)
{
    QStringList list;
    if (value.isNull())
        return list;
    if (!value.isArray())
        throw UpdateFormatError(QStringLiteral("release.json %1 must be a list.").arg(path));
    for (const UpdateJsonValue &element : value.values()) {
        if (!element.isText())
            throw UpdateFormatError(QStringLiteral("release.json %1 must contain only strings.").arg(path));
        list << element.toText({});
    }
    return list;
}

// The reverse of textList, in the same order; an empty list gives an empty array, not null.
UpdateJsonValue textArray(const QStringList &list)
{
    UpdateJsonValue array = UpdateJsonValue::array();
    for (const QString &text : list)
        array.append(text);
    return array;
}

// The two text fields fall back to the defaults held in the struct, but the two flags repeat
// theirs here as literals, so a changed flag default has to be changed in both places.
ReleaseInstall::Inno readInno(const UpdateJsonValue &json)
{
    const UpdateJsonObjectReader reader(json, QStringLiteral("install.inno"));
    ReleaseInstall::Inno inno;
    inno.silentArgs =
        textList(reader.value(QStringLiteral("silentArgs")), QStringLiteral("install.inno.silentArgs"));
    inno.inheritInstallDirectory = reader.boolean(QStringLiteral("inheritInstallDirectory"), true);
    inno.logFileName = reader.text(QStringLiteral("logFileName"), inno.logFileName);
    inno.relaunchAfterInstall = reader.boolean(QStringLiteral("relaunchAfterInstall"), true);
    inno.requiresElevation = reader.text(QStringLiteral("requiresElevation"), inno.requiresElevation);
    // Without this block the struct's own values stand: not required, no thumbprints.
    if (reader.has(QStringLiteral("authenticode"))) {
        const UpdateJsonObjectReader authenticode(reader.value(QStringLiteral("authenticode")),
                                                  QStringLiteral("install.inno.authenticode"));
        inno.authenticode.required = authenticode.boolean(QStringLiteral("required"), false);
        inno.authenticode.sha256Thumbprints =
            textList(authenticode.value(QStringLiteral("sha256Thumbprints")),
                     QStringLiteral("install.inno.authenticode.sha256Thumbprints"));
    }
    return inno;
}

// Writes "authenticode" even when the block that was read had none; it then comes back holding
// only "required": false. Adding or dropping a key here changes the text that gets signed.
UpdateJsonValue innoJson(const ReleaseInstall::Inno &inno)
{
    UpdateJsonValue authenticode = UpdateJsonValue::object();
    authenticode.insert(QStringLiteral("required"), inno.authenticode.required);
    // An empty thumbprint list is left out, whereas empty silentArgs are written as an empty
    // array.
    if (!inno.authenticode.sha256Thumbprints.isEmpty())
        authenticode.insert(QStringLiteral("sha256Thumbprints"),
                            textArray(inno.authenticode.sha256Thumbprints));
    UpdateJsonValue json = UpdateJsonValue::object();
    json.insert(QStringLiteral("silentArgs"), textArray(inno.silentArgs));
    json.insert(QStringLiteral("inheritInstallDirectory"), inno.inheritInstallDirectory);
    json.insert(QStringLiteral("logFileName"), inno.logFileName);
    json.insert(QStringLiteral("relaunchAfterInstall"), inno.relaunchAfterInstall);
    json.insert(QStringLiteral("requiresElevation"), inno.requiresElevation);
    json.insert(QStringLiteral("authenticode"), authenticode);
    return json;
}

ReleaseInstall::MacOSDmg readDmg(const UpdateJsonValue &json)
{
    const UpdateJsonObjectReader reader(json, QStringLiteral("install.macosDmg"));
    // These values fill MacOSDmg by position, so their order has to follow the field order of the
    // struct.
    return {reader.text(QStringLiteral("appBundleName")),
            reader.boolean(QStringLiteral("verifyPrimarySignature"), true)};
}

ReleaseInstall::MacOSPkg readPkg(const UpdateJsonValue &json)
{
    const UpdateJsonObjectReader reader(json, QStringLiteral("install.macosPkg"));
    ReleaseInstall::MacOSPkg pkg;
    pkg.launchMode = reader.text(QStringLiteral("launchMode"), pkg.launchMode);
    pkg.expectedPackageIds = textList(reader.value(QStringLiteral("expectedPackageIds")),
                                      QStringLiteral("install.macosPkg.expectedPackageIds"));
    // A missing flag means no relaunch here, unlike in the Inno block, where it means relaunch.
    pkg.relaunchAfterInstall = reader.boolean(QStringLiteral("relaunchAfterInstall"), false);
    return pkg;
}

} // namespace

// Folds both names into one for code that acts on the mode. The field itself stays as read and
// toJson writes that, so normalizing never alters the signed text. An unknown mode comes back
// unchanged for the caller to judge.
QString ReleaseInstall::MacOSPkg::normalizedLaunchMode() const
{
    if (launchMode == QLatin1String("installerApp") || launchMode == QLatin1String("privilegedInstallerTool"))
        return QStringLiteral("privilegedInstallerTool");
    return launchMode;
}

ReleaseInstall ReleaseInstall::fromJson(const UpdateJsonValue &json)
{
    const UpdateJsonObjectReader reader(json, QStringLiteral("install"));
    ReleaseInstall install;
    install.strategy = reader.text(QStringLiteral("strategy")).trimmed();
    // Blocks are read by presence, whatever the strategy says: one that the strategy does not use
    // still survives the round trip, and a malformed one still fails the whole section.
    if (reader.has(QStringLiteral("inno")))
        install.inno = readInno(reader.value(QStringLiteral("inno")));
    if (reader.has(QStringLiteral("macosDmg")))
        install.macosDmg = readDmg(reader.value(QStringLiteral("macosDmg")));
    if (reader.has(QStringLiteral("macosPkg")))
        install.macosPkg = readPkg(reader.value(QStringLiteral("macosPkg")));
    return install;
}

UpdateJsonValue ReleaseInstall::toJson() const
{
    UpdateJsonValue json = UpdateJsonValue::object();
    json.insert(QStringLiteral("strategy"), strategy);
    if (inno)
        json.insert(QStringLiteral("inno"), innoJson(*inno));
    if (macosDmg) {
        UpdateJsonValue dmg = UpdateJsonValue::object();
        dmg.insert(QStringLiteral("appBundleName"), macosDmg->appBundleName);
        dmg.insert(QStringLiteral("verifyPrimarySignature"), macosDmg->verifyPrimarySignature);
        json.insert(QStringLiteral("macosDmg"), dmg);
    }
    if (macosPkg) {
        UpdateJsonValue pkg = UpdateJsonValue::object();
        pkg.insert(QStringLiteral("launchMode"), macosPkg->launchMode);
        pkg.insert(QStringLiteral("expectedPackageIds"), textArray(macosPkg->expectedPackageIds));
        pkg.insert(QStringLiteral("relaunchAfterInstall"), macosPkg->relaunchAfterInstall);
        json.insert(QStringLiteral("macosPkg"), pkg);
    }
    return json;
}
