// Writes the signed documents of a release feed for scripts/package-release.sh:
//
//   quorvane-release-tool keygen <private key file>
//   quorvane-release-tool public-key
//   quorvane-release-tool descriptor <out> <version> <build|-> <artifact url> <artifact file> [<app name>]
//   quorvane-release-tool index <out> <version> <build|-> <descriptor url> [mandatory]
//
// The private key (the base64 text of a 32-byte Ed25519 seed) comes from the
// file named in QUORVANE_RELEASE_PRIVATE_KEY_FILE or from the text in
// QUORVANE_RELEASE_PRIVATE_KEY, never from the command line, where other
// users could read it.
#include "updater/core/json/canonical_json.h"
#include "updater/core/release/release_descriptor.h"
#include "updater/core/release/release_index.h"
#include "updater/io/safe_zip_extractor.h"
#include "updater/io/staging_directories.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QFile>
#include <QFileInfo>
#include <cstdio>
#include <sodium.h>
#include <sys/stat.h>

namespace {

// Both keys are raw bytes in libsodium's sizes; base64 is applied only where they are printed or
// written.
struct KeyPair {
    QByteArray publicKey;
    QByteArray secretKey;

    QString keyId() const
    {
        // The id follows from the public key alone: 24 hex digits are the first 12 bytes of its
        // SHA-256, so another key gets another id.
        return QStringLiteral("release-") +
               QString::fromLatin1(
                   QCryptographicHash::hash(publicKey, QCryptographicHash::Sha256).toHex().left(24));
    }
};

// Exits at once without unwinding, so callers need no return after it and destructors of their
// local objects do not run.
[[noreturn]] void fail(const QString &message)
{
    std::fprintf(stderr, "quorvane-release-tool: %s\n", qPrintable(message));
    std::exit(1);
}

KeyPair fromSeed(const QByteArray &seed)
{
    // libsodium is handed a bare pointer and reads 32 bytes from it, so the length has to be
    // checked first.
    if (seed.size() != crypto_sign_SEEDBYTES)
        fail(QStringLiteral("the private key must be the base64 text of 32 bytes"));
    KeyPair pair;
    // Both buffers need their full size beforehand, because the call writes straight into them.
    pair.publicKey.resize(crypto_sign_PUBLICKEYBYTES);
    pair.secretKey.resize(crypto_sign_SECRETKEYBYTES);
    crypto_sign_seed_keypair(reinterpret_cast<unsigned char *>(pair.publicKey.data()),
                             reinterpret_cast<unsigned char *>(pair.secretKey.data()),
                             reinterpret_cast<const unsigned char *>(seed.constData()));
    return pair;
}

KeyPair privateKey()
{
    QByteArray text = qgetenv("QUORVANE_RELEASE_PRIVATE_KEY");
    const QString file = qEnvironmentVariable("QUORVANE_RELEASE_PRIVATE_KEY_FILE");
    // When both variables are set, the file wins and the text from the environment is dropped.
    if (!file.isEmpty()) {
        QFile key(file);
        if (!key.open(QIODevice::ReadOnly))
            fail(QStringLiteral("cannot read the private key file ") + file);
        text = key.readAll();
    }
    if (text.trimmed().isEmpty())
        fail(QStringLiteral(
            "no private key: set QUORVANE_RELEASE_PRIVATE_KEY_FILE or QUORVANE_RELEASE_PRIVATE_KEY"));
    // Trimming removes the line end that keygen writes. fromBase64 skips characters outside its
    // alphabet instead of failing, so the length check in fromSeed judges the result.
    return fromSeed(QByteArray::fromBase64(text.trimmed()));
}

UpdateJsonValue signature(const KeyPair &key, const QString &value)
{
    UpdateJsonValue json = UpdateJsonValue::object();
    json.insert("algorithm", "ed25519");
    json.insert("publicKeyId", key.keyId());
    json.insert("value", value);
    return json;
}

QString sign(const KeyPair &key, const QByteArray &message)
{
    // An Ed25519 signature has 64 bytes, which become 88 characters of base64.
    QByteArray out(crypto_sign_BYTES, '\0');
    crypto_sign_detached(reinterpret_cast<unsigned char *>(out.data()), nullptr,
                         reinterpret_cast<const unsigned char *>(message.constData()),
                         quint64(message.size()),
                         reinterpret_cast<const unsigned char *>(key.secretKey.constData()));
    return QString::fromLatin1(out.toBase64());
}

void writeFile(const QString &path, const QByteArray &bytes, QIODevice::OpenMode mode = QIODevice::Truncate)
{
    QFile file(path);
    // The mode is added to WriteOnly: Truncate replaces an existing file, NewOnly makes the open
    // fail when there is one. A short write counts as a failure too.
    if (!file.open(QIODevice::WriteOnly | mode) || file.write(bytes) != bytes.size())
        fail(QStringLiteral("cannot write ") + path);
}

UpdateJsonValue buildNumber(const QString &text)
{
    // "-" becomes a JSON null, so a descriptor without a build number still carries the key.
    return text == QLatin1String("-") ? UpdateJsonValue() : UpdateJsonValue(text.toLongLong());
}

void writeSignedDescriptor(const QString &out, const KeyPair &key, UpdateJsonValue json)
{
    // The bytes to sign come from the parsed descriptor, so it is parsed once with a signature
    // that has the key id but no value yet.
    json.insert("signature", signature(key, QString()));
    const QByteArray bytes = ReleaseDescriptor::fromJson(json).canonicalSignatureBytes();
    json.insert("signature", signature(key, sign(key, bytes)));
    // The result is dropped on purpose: if parsing the signed document throws, main reports it and
    // nothing has been written.
    ReleaseDescriptor::fromJson(json);
    writeFile(out, CanonicalJson::encode(json).toUtf8() + '\n');
}

// "signature" covers the keys every updater reads, without "generatedAt", so
// updaters released before the date keep verifying the index;
// "datedSignature" covers the date as well (ReleaseIndex::datedSignatureBytes).
void writeSignedIndex(const QString &out, const KeyPair &key, UpdateJsonValue json)
{
    // Both signatures are blank when the index is parsed, and both messages are taken from that
    // one parse, so neither depends on the other's finished value.
    json.insert("signature", signature(key, QString()));
    json.insert("datedSignature", signature(key, QString()));
    const ReleaseIndex blank = ReleaseIndex::fromJson(json);
    json.insert("signature", signature(key, sign(key, blank.canonicalSignatureBytes())));
    json.insert("datedSignature", signature(key, sign(key, blank.datedSignatureBytes())));
    // As for the descriptor, parsing the finished document comes before writing, so an exception
    // here leaves the output file untouched.
    ReleaseIndex::fromJson(json);
    writeFile(out, CanonicalJson::encode(json).toUtf8() + '\n');
}

int keygen(const QString &path)
{
    QByteArray seed(crypto_sign_SEEDBYTES, '\0');
    // The seed is all that gets stored; both keys are derived from it again on each use.
    randombytes_buf(seed.data(), size_t(seed.size()));
    // An existing key is never replaced: the installed clients trust only it.
    if (QFileInfo::exists(path))
        fail(QStringLiteral("a key already exists at ") + path);
    // The mask has to be set before the file is created: 0666 without 077 gives 0600, so the key
    // is at no moment readable by others.
    const mode_t previous = ::umask(077);
    // NewOnly also covers a file that appears between the check above and this open.
    writeFile(path, seed.toBase64() + '\n', QIODevice::NewOnly);
    ::umask(previous);
    const KeyPair pair = fromSeed(seed);
    // Only the key id and the public key are printed, in the same form as the public-key command.
    std::printf("%s %s\n", qPrintable(pair.keyId()), pair.publicKey.toBase64().constData());
    return 0;
}

// What the client needs room for before it downloads the archive.
qint64 unpackedLength(const QString &archive)
{
    qint64 bytes = 0;
    // Sums the unpacked sizes of the entries: entries of 1000 and 250 bytes give 1250, whatever
    // the archive itself measures.
    for (const ZipEntryRecord &entry : SafeZipExtractor().preflight(archive))
        bytes += entry.uncompressedSize;
    return bytes;
}

int descriptor(const QStringList &args)
{
    if (args.size() < 5)
        fail(QStringLiteral(
            "descriptor <out> <version> <build|-> <artifact url> <artifact file> [<app name>]"));
    // The command name is already cut off, so index 0 is the output path and index 4 the archive.
    const QString artifactFile = args.at(4);
    UpdateJsonValue artifact = UpdateJsonValue::object();
    artifact.insert("kind", "zip");
    artifact.insert("url", args.at(3));
    // Hash and lengths are taken from the local file while the address is only recorded, so the
    // file published there must be this very one, byte for byte.
    artifact.insert("sha256", StagingDirectories::fileSha256(artifactFile));
    artifact.insert("length", QFileInfo(artifactFile).size());
    artifact.insert("unpackedLength", unpackedLength(artifactFile));
    UpdateJsonValue install = UpdateJsonValue::object();
    install.insert("strategy", "wholeBundleReplace");
    UpdateJsonValue json = UpdateJsonValue::object();
    json.insert("schemaVersion", 3);
    json.insert("packageId", "com.quorvane.app");
    json.insert("appName", args.value(5, QStringLiteral("Quorvane")));
    json.insert("version", args.at(1));
    json.insert("buildNumber", buildNumber(args.at(2)));
    json.insert("platform", "linux");
    json.insert("channel", "stable");
    json.insert("artifact", artifact);
    json.insert("install", install);
    json.insert("generatedAt", Moment::now().toUtc().wholeSeconds().toIsoString());
    // The key is read only now, but still before the output is opened, so a missing key leaves an
    // earlier descriptor as it was.
    writeSignedDescriptor(args.at(0), privateKey(), json);
    return 0;
}

int index(const QStringList &args)
{
    if (args.size() < 4)
        fail(QStringLiteral("index <out> <version> <build|-> <descriptor url> [mandatory]"));
    UpdateJsonValue item = UpdateJsonValue::object();
    item.insert("version", args.at(1));
    // Unlike in the descriptor, "-" leaves the key out of the item altogether.
    if (args.at(2) != QLatin1String("-"))
        item.insert("buildNumber", args.at(2).toLongLong());
    item.insert("platform", "linux");
    item.insert("channel", "stable");
    // Only the exact word sets the flag; a missing or different fifth argument gives false without
    // an error.
    item.insert("mandatory", args.value(4) == QLatin1String("mandatory"));
    item.insert("release", args.at(3));
    UpdateJsonValue json = UpdateJsonValue::object();
    json.insert("schemaVersion", 3);
    json.insert("appName", "Quorvane");
    // The index holds just this one release and is written whole, so each run replaces the items
    // of an existing file.
    json.insert("items", UpdateJsonValue::array({item}));
    json.insert("generatedAt", Moment::now().toUtc().wholeSeconds().toIsoString());
    writeSignedIndex(args.at(0), privateKey(), json);
    return 0;
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    // Must come before the other libsodium calls. It returns 1 when the library is already
    // initialised, so only a negative result is a failure.
    if (sodium_init() < 0)
        fail(QStringLiteral("libsodium failed to initialise"));
    const QStringList args = QCoreApplication::arguments().mid(1);
    // value gives an empty string when there are no arguments, which matches no command and ends
    // at the usage message.
    const QString command = args.value(0);
    try {
        if (command == QLatin1String("keygen") && args.size() == 2)
            return keygen(args.at(1));
        if (command == QLatin1String("public-key")) {
            // Takes the same path as signing does, so it prints the key that descriptor and index
            // would use in this environment.
            const KeyPair pair = privateKey();
            std::printf("%s %s\n", qPrintable(pair.keyId()), pair.publicKey.toBase64().constData());
            return 0;
        }
        if (command == QLatin1String("descriptor"))
            return descriptor(args.mid(1));
        if (command == QLatin1String("index"))
            return index(args.mid(1));
    } catch (const std::exception &error) {
        // Turns exceptions from parsing, hashing or archive reading into one line on stderr and
        // exit status 1, which a calling script can test.
        fail(QString::fromUtf8(error.what()));
    }
    fail(QStringLiteral("commands: keygen <file> | public-key | descriptor ... | index ..."));
}
