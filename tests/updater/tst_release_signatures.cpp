/*
 * Checks when a release index or a release descriptor counts as properly signed, and with which
 * error or answer it is refused otherwise. The helpers build a JSON document, put in a signature
 * block with an empty value, sign the canonical bytes of the parsed result and write the signature
 * back; the slots parse that JSON again and hand it to the verifiers. Data functions and test
 * functions share one signing key, so rows signed in the former verify in the latter. Two tests go
 * outside the process, to Python with PyNaCl and to the release tool, so that the byte format
 * isn't judged only by the code that produces it.
 */
#include "release_fixtures.h"
#include "updater/core/errors/update_format_error.h"
#include "updater/core/errors/update_state_error.h"
#include "updater/core/errors/update_unsupported_error.h"
#include "updater/core/signature/artifact_verifier.h"
#include "updater/core/signature/ed25519_release_index_signature_verifier.h"
#include "updater/core/signature/ed25519_release_signature_verifier.h"

#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

using namespace ReleaseFixtures;

namespace {

// An empty `value` gives the form a block has while its document is being signed; the finished
// signature replaces it afterwards.
UpdateJsonValue signatureJson(const QString &algorithm, const QString &keyId, const QString &value)
{
    UpdateJsonValue signature = UpdateJsonValue::object();
    signature.insert("algorithm", algorithm);
    signature.insert("publicKeyId", keyId);
    signature.insert("value", value);
    return signature;
}

// The descriptor document with a signature by `key` over its canonical bytes.
UpdateJsonValue signedDescriptor(const TestSigningKey &key, UpdateJsonValue json, const QString &keyId)
{
    // The block goes in before signing because the signed bytes contain its algorithm and key id,
    // with the value left blank. Signing a document without the block would give other bytes than
    // the verifier rebuilds from the finished one.
    json = with(json, "signature", signatureJson("ed25519", keyId, QString()));
    const QByteArray bytes = ReleaseDescriptor::fromJson(json).canonicalSignatureBytes();
    return with(json, "signature", signatureJson("ed25519", keyId, key.sign(bytes)));
}

// The item leaves out "channel" and "mandatory", so that a test row can write those defaults out
// and expect the same signature to hold.
UpdateJsonValue indexJson()
{
    return jsonOf(
        R"({"schemaVersion":3,"appName":"Quorvane","items":[{"version":"2.0.0","platform":"linux","release":"https://r.example/2.0.0.json"}]})");
}

// `keyId` is separate from `key` so that a test can sign with one key while naming another.
UpdateJsonValue signedIndex(const TestSigningKey &key, UpdateJsonValue json, const QString &keyId)
{
    json = with(json, "signature", signatureJson("ed25519", keyId, QString()));
    const QByteArray bytes = ReleaseIndex::fromJson(json).canonicalSignatureBytes();
    return with(json, "signature", signatureJson("ed25519", keyId, key.sign(bytes)));
}

// The index with its "generatedAt" and both signatures, as the release tool signs it.
UpdateJsonValue datedIndex(const TestSigningKey &key, UpdateJsonValue json)
{
    // Both blocks must be present and blank before either signature is made: the dated bytes hold
    // the date and both blocks. As both signatures are taken from the one `blank` index, filling
    // in the first value can't change what the second one signs.
    json = with(json, "generatedAt", "2030-01-02T00:00:00Z");
    json = with(json, "signature", signatureJson("ed25519", key.keyId(), QString()));
    json = with(json, "datedSignature", signatureJson("ed25519", key.keyId(), QString()));
    const ReleaseIndex blank = ReleaseIndex::fromJson(json);
    json = with(json, "signature",
                signatureJson("ed25519", key.keyId(), key.sign(blank.canonicalSignatureBytes())));
    return with(json, "datedSignature",
                signatureJson("ed25519", key.keyId(), key.sign(blank.datedSignatureBytes())));
}

// Only `key` is known to the verifier, so a document naming another key id has nothing to be
// checked against.
bool verifyIndex(const TestSigningKey &key, const UpdateJsonValue &json)
{
    return await(Ed25519ReleaseIndexSignatureVerifier(key.keys()).verify(ReleaseIndex::fromJson(json)));
}

// Checks "datedSignature" through `verifyDated`, where `verifyIndex` checks "signature".
bool verifyIndexDate(const TestSigningKey &key, const UpdateJsonValue &json)
{
    return await(Ed25519ReleaseIndexSignatureVerifier(key.keys()).verifyDated(ReleaseIndex::fromJson(json)));
}

// Runs the release tool; its standard output, or empty when it failed.
QByteArray runReleaseTool(const QStringList &arguments, const QString &keyFile = {})
{
    QProcess tool;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // The private key's path travels in the environment, not in the arguments. Without a `keyFile`
    // the variable is set to empty, which also hides a value inherited from the developer's shell.
    environment.insert(QStringLiteral("QUORVANE_RELEASE_PRIVATE_KEY_FILE"), keyFile);
    tool.setProcessEnvironment(environment);
    tool.start(QStringLiteral(RELEASE_TOOL), arguments);
    // `waitForFinished` is false both when the tool can't start and when 30 seconds run out. The
    // exit status comes before the exit code because the code means nothing after a crash.
    if (!tool.waitForFinished(30000) || tool.exitStatus() != QProcess::NormalExit || tool.exitCode() != 0) {
        qWarning("%s", tool.readAllStandardError().constData());
        return {};
    }
    return tool.readAllStandardOutput();
}

// Verification by PyNaCl, an implementation independent of this code base.
QString verifyWithPyNaCl(const QByteArray &publicKey, const QByteArray &message, const QByteArray &signature)
{
    // Key, message and signature are raw bytes that may hold zeros, so they go to Python as files,
    // not as arguments. The directory has to outlive the Python process and is removed on return.
    QTemporaryDir dir;
    // The QFile closes when the lambda returns, which flushes the data before Python opens the
    // file.
    const auto save = [&dir](const char *name, const QByteArray &data) {
        QFile file(dir.filePath(QString::fromLatin1(name)));
        file.open(QIODevice::WriteOnly);
        file.write(data);
    };
    save("key", publicKey);
    save("message", message);
    save("signature", signature);
    const char *script =
        "import sys, nacl.signing, nacl.exceptions\n"
        "d = sys.argv[1]\n"
        "key = nacl.signing.VerifyKey(open(d + '/key', 'rb').read())\n"
        "try:\n"
        "    key.verify(open(d + '/message', 'rb').read(), open(d + '/signature', 'rb').read())\n"
        "    print('valid')\n"
        "except nacl.exceptions.BadSignatureError:\n"
        "    print('invalid')\n";
    // The script catches only a bad signature. Any other failure, such as a missing nacl module,
    // leaves a traceback on standard error, which is appended to the result: it then equals
    // neither "valid" nor "invalid", and the failed comparison shows the cause.
    QProcess python;
    python.start(QStringLiteral("/usr/bin/python3"),
                 {QStringLiteral("-c"), QString::fromLatin1(script), dir.path()});
    if (!python.waitForFinished(30000))
        return QStringLiteral("python did not finish");
    return QString::fromUtf8(python.readAllStandardOutput()).trimmed() +
           QString::fromUtf8(python.readAllStandardError());
}

} // namespace

// Lets QTest carry these values through `addColumn` and `QFETCH`. The macro has to stand outside
// any namespace and before the first use of the type as a column.
Q_DECLARE_METATYPE(UpdateJsonValue)

class TestReleaseSignatures : public QObject {
    Q_OBJECT

private slots:
    void normalizesKeys_data();
    void normalizesKeys();
    void keepsTrimmedIds();
    void builtInKeyIsValid();
    void indexSignatureAnswers_data();
    void indexSignatureAnswers();
    void pyNaClAgreesWithTheSignedBytes();
    void datedIndexSignatureAnswers_data();
    void datedIndexSignatureAnswers();
    void anOlderUpdaterVerifiesTheReleaseToolsIndex();
    void descriptorVerifierFindsTrimmedKeyIds();
    void descriptorCheckFails_data();
    void descriptorCheckFails();
    void descriptorCheckPassesASignedDescriptor();

private:
    // QTest calls the data functions and the tests on the same object, so this key stays the same
    // between signing a row and verifying it.
    TestSigningKey m_key;
};

// `ids` and `keys` are paired by position, so a row needs as many of one as of the other. An empty
// `message` marks a row that must be accepted.
void TestReleaseSignatures::normalizesKeys_data()
{
    QTest::addColumn<QStringList>("ids");
    QTest::addColumn<QStringList>("keys");
    QTest::addColumn<QString>("message");
    // 32 bytes encode to 44 base64 characters, the last of them a single "=".
    const QString good = QString::fromLatin1(QByteArray(32, 'k').toBase64());
    QTest::newRow("valid") << QStringList{"release-a"} << QStringList{good} << QString();
    QTest::newRow("empty") << QStringList{} << QStringList{}
                           << "Release public keys must contain at least one key.";
    QTest::newRow("blank id") << QStringList{"  "} << QStringList{good}
                              << "Release public key ids must not be blank.";
    QTest::newRow("duplicate after trimming")
        << QStringList{"a", " a"} << QStringList{good, good} << "Duplicate release public key id: a.";
    QTest::newRow("trailing newline")
        << QStringList{"a"} << QStringList{good + "\n"} << "Release public key a must be strict base64.";
    // Keeping 43 of the 44 characters drops just the "=". A lenient decoder would still yield the
    // 32 bytes, so this row shows that the text itself is checked.
    QTest::newRow("padding missing") << QStringList{"a"} << QStringList{good.left(43)}
                                     << "Release public key a must be strict base64.";
    // "-" belongs to the URL variant of base64, not to the standard alphabet.
    QTest::newRow("url alphabet") << QStringList{"a"} << QStringList{QString(good).replace(0, 1, "-")}
                                  << "Release public key a must be strict base64.";
    // 36 bytes encode to 48 characters without padding: correct base64, so only the length check
    // can refuse it.
    QTest::newRow("36 bytes") << QStringList{"a"}
                              << QStringList{QString::fromLatin1(QByteArray(36, 'k').toBase64())}
                              << "Release public key a must decode to 32 bytes.";
}

void TestReleaseSignatures::normalizesKeys()
{
    QFETCH(QStringList, ids);
    QFETCH(QStringList, keys);
    QFETCH(QString, message);
    ReleasePublicKeys::Entries entries;
    for (qsizetype i = 0; i < ids.size(); ++i)
        entries.emplace_back(ids[i], keys[i]);
    // Success is judged by the count, as no accepted row may lose or merge an entry.
    if (message.isEmpty())
        QCOMPARE(normalizeReleasePublicKeys(entries).keys().size(), ids.size());
    else
        expectFailure<UpdateFormatError>([&] { normalizeReleasePublicKeys(entries); }, message);
}

void TestReleaseSignatures::keepsTrimmedIds()
{
    const ReleasePublicKeys keys = normalizeReleasePublicKeys({{" release-x ", m_key.publicKeyBase64()}});
    // The first `keys()` gives the map from id to key, the second the list of its ids.
    QCOMPARE(keys.keys().keys(), QStringList{"release-x"});
}

void TestReleaseSignatures::builtInKeyIsValid()
{
    const ReleasePublicKeys keys = ReleasePublicKeys::builtIn();
    QCOMPARE(keys.keys().size(), 1);
    const QString id = keys.keys().firstKey();
    // The id is "release-" and 24 lowercase hex digits. The 44 characters expected of the key text
    // are the base64 length of 32 bytes.
    QVERIFY(QRegularExpression(QStringLiteral("^release-[0-9a-f]{24}$")).match(id).hasMatch());
    QCOMPARE(keys.keyText(id).size(), 44);
}

void TestReleaseSignatures::indexSignatureAnswers_data()
{
    QTest::addColumn<UpdateJsonValue>("json");
    QTest::addColumn<bool>("valid");
    const UpdateJsonValue good = signedIndex(m_key, indexJson(), m_key.keyId());
    const UpdateJsonValue signature = good.member("signature");
    const QByteArray raw = QByteArray::fromBase64(signature.member("value").toText({}).toLatin1());
    QByteArray flipped = raw;
    // Flipping one bit keeps the signature at its full length, so the row fails on the signature
    // check itself and not on a malformed value.
    flipped[10] = char(flipped[10] ^ 0x01);
    QTest::newRow("signed") << good << true;
    // The signed bytes are rebuilt from the parsed index, not taken from the received text, so a
    // key the parser doesn't know drops out and the signature still holds.
    QTest::newRow("unknown key added") << with(good, "mirror", "elsewhere") << true;
    // Blanks around the version are trimmed, and "stable" and false are what the parser assumes
    // when the keys are absent. Both spellings therefore give the same canonical bytes.
    QTest::newRow("default written out")
        << with(
               good, "items",
               jsonOf(
                   R"([{"version":" 2.0.0 ","platform":"linux","channel":"stable","mandatory":false,"release":"https://r.example/2.0.0.json"}])"))
        << true;
    QTest::newRow("value with surrounding blanks")
        << with(good, "signature.value", " " + signature.member("value").toText({}) + " ") << true;
    QTest::newRow("document changed") << with(good, "appName", "Quorvane!") << false;
    QTest::newRow("signature byte flipped")
        << with(good, "signature.value", QString::fromLatin1(flipped.toBase64())) << false;
    QTest::newRow("unknown key id") << with(good, "signature.publicKeyId", "release-ffffffffffffffffffffffff")
                                    << false;
    // The algorithm name is case-sensitive: were it folded to "ed25519", this row would verify.
    QTest::newRow("algorithm Ed25519") << with(good, "signature.algorithm", "Ed25519") << false;
    QTest::newRow("63-byte value") << with(good, "signature.value",
                                           QString::fromLatin1(raw.left(63).toBase64()))
                                   << false;
    // Malformed, empty and absent signatures must answer false like a wrong one; an exception here
    // would fail the test.
    QTest::newRow("value not base64") << with(good, "signature.value", "!!!!") << false;
    QTest::newRow("empty value") << with(good, "signature.value", "") << false;
    QTest::newRow("no signature") << indexJson() << false;
    TestSigningKey other;
    // The block names `m_key`, so the key lookup succeeds and only the signature check can refuse
    // it.
    QTest::newRow("signed by another key") << signedIndex(other, indexJson(), m_key.keyId()) << false;
    // What older updaters, which ignore both keys, see of a dated index.
    QTest::newRow("date and its signature") << datedIndex(m_key, indexJson()) << true;
    // "signature" doesn't cover "generatedAt", so a changed date passes here. The same change must
    // fail in the dated test.
    QTest::newRow("date moved on") << with(datedIndex(m_key, indexJson()), "generatedAt",
                                           "2031-01-01T00:00:00Z")
                                   << true;
}

void TestReleaseSignatures::indexSignatureAnswers()
{
    QFETCH(UpdateJsonValue, json);
    QFETCH(bool, valid);
    QCOMPARE(verifyIndex(m_key, json), valid);
}

void TestReleaseSignatures::pyNaClAgreesWithTheSignedBytes()
{
    const UpdateJsonValue good = signedDescriptor(m_key, descriptorJson(), m_key.keyId());
    const ReleaseDescriptor descriptor = ReleaseDescriptor::fromJson(good);
    const QByteArray signature = QByteArray::fromBase64(descriptor.signature->value.toLatin1());
    const QByteArray publicKey = QByteArray::fromBase64(m_key.publicKeyBase64().toLatin1());
    const QByteArray bytes = descriptor.canonicalSignatureBytes();
    QCOMPARE(verifyWithPyNaCl(publicKey, bytes, signature), QStringLiteral("valid"));
    QByteArray tampered = bytes;
    // XOR with 0x20 is sure to change the middle byte, whatever it holds, and leaves the length
    // alone.
    tampered[tampered.size() / 2] = char(tampered[tampered.size() / 2] ^ 0x20);
    QCOMPARE(verifyWithPyNaCl(publicKey, tampered, signature), QStringLiteral("invalid"));
    Ed25519ReleaseSignatureVerifier verifier(m_key.keys());
    QVERIFY(await(verifier.verify(descriptor)));
    // The second argument replaces the bytes the verifier would derive from the descriptor, so a
    // good signature must fail over altered bytes.
    QVERIFY(!await(verifier.verify(descriptor, tampered)));
}

void TestReleaseSignatures::datedIndexSignatureAnswers_data()
{
    QTest::addColumn<UpdateJsonValue>("json");
    QTest::addColumn<bool>("valid");
    const UpdateJsonValue good = datedIndex(m_key, indexJson());
    QTest::newRow("dated") << good << true;
    QTest::newRow("unknown key added") << with(good, "mirror", "elsewhere") << true;
    // 01:00 at +01:00 is 00:00 UTC. The signed form holds the instant in UTC, so the way the zone
    // is written makes no difference.
    QTest::newRow("same instant in another zone")
        << with(good, "generatedAt", "2030-01-02T01:00:00+01:00") << true;
    QTest::newRow("date moved on") << with(good, "generatedAt", "2031-01-01T00:00:00Z") << false;
    QTest::newRow("document changed") << with(good, "appName", "Quorvane!") << false;
    // Only the plain block is changed, yet the dated signature must fail, because its bytes
    // include that block's key id.
    QTest::newRow("other signing key named")
        << with(good, "signature.publicKeyId", "release-ffffffffffffffffffffffff") << false;
    QTest::newRow("dated signature left out") << without(good, "datedSignature") << false;
    // The plain signature is genuine but was made over bytes without the date, so it can't stand
    // in for the dated one.
    QTest::newRow("value of the other signature")
        << with(good, "datedSignature.value", good.member("signature").member("value")) << false;
    QTest::newRow("algorithm Ed25519") << with(good, "datedSignature.algorithm", "Ed25519") << false;
    TestSigningKey other;
    // Unlike the row of the same name for the plain signature, this index names the other key's
    // own id, which the verifier doesn't know.
    QTest::newRow("signed by another key") << datedIndex(other, indexJson()) << false;
}

// "datedSignature" covers the date and everything "signature" covers.
void TestReleaseSignatures::datedIndexSignatureAnswers()
{
    QFETCH(UpdateJsonValue, json);
    QFETCH(bool, valid);
    QCOMPARE(verifyIndexDate(m_key, json), valid);
}

// An updater released before the index was dated reads only "schemaVersion",
// "appName", "supportPolicy", "items" and "signature", and rebuilds these
// bytes from them: the index the release tool writes now must verify over
// them, or every copy already installed would refuse each new index. The
// date is checked by an independent implementation too, over the whole form.
void TestReleaseSignatures::anOlderUpdaterVerifiesTheReleaseToolsIndex()
{
    QTemporaryDir dir;
    const QString keyFile = dir.filePath(QStringLiteral("release.key"));
    // `keygen` writes the private key to the file and prints the key id and the base64 public key,
    // separated by a space. A failed run returns nothing, which splits into one empty part and
    // stops the test at the size check.
    const QList<QByteArray> pair = runReleaseTool({QStringLiteral("keygen"), keyFile}).trimmed().split(' ');
    QCOMPARE(pair.size(), 2);
    const QString keyId = QString::fromLatin1(pair.at(0));
    const QByteArray publicKey = QByteArray::fromBase64(pair.at(1));
    const QString out = dir.filePath(QStringLiteral("app-archive.json"));
    // The result is ignored: if the tool fails, there is no index to open and the check on
    // `file.open` below reports it.
    runReleaseTool({QStringLiteral("index"), out, QStringLiteral("2.0.0"), QStringLiteral("20"),
                    QStringLiteral("https://r.example/release.json")},
                   keyFile);
    QFile file(out);
    QVERIFY(file.open(QIODevice::ReadOnly));
    const UpdateJsonValue json = jsonOf(file.readAll());
    // The expected bytes are spelled out by hand, with sorted keys, no spaces and the defaults
    // "stable" and false filled in. Building them with the library would let a change in its
    // canonical form go unnoticed.
    const QString item =
        R"({"buildNumber":20,"channel":"stable","mandatory":false,"platform":"linux","release":"https://r.example/release.json","version":"2.0.0"})";
    const QString blank =
        QStringLiteral(R"({"algorithm":"ed25519","publicKeyId":"%1","value":""})").arg(keyId);
    // Neither "generatedAt" nor "datedSignature" appears here. Adding any new key to these bytes
    // would break the signature for installed copies.
    const QByteArray olderReaderBytes =
        QStringLiteral(R"({"appName":"Quorvane","items":[%1],"schemaVersion":3,"signature":%2})")
            .arg(item, blank)
            .toUtf8();
    const QByteArray signature =
        QByteArray::fromBase64(json.member("signature").member("value").toText({}).toLatin1());
    QCOMPARE(verifyWithPyNaCl(publicKey, olderReaderBytes, signature), QStringLiteral("valid"));
    // The date is parsed and written again because the signed form has a fixed shape: UTC with
    // three digits of milliseconds. "2030-01-02T00:00:00Z", for example, is signed as
    // "2030-01-02T00:00:00.000Z".
    const QDateTime generated =
        QDateTime::fromString(json.member("generatedAt").toText({}), Qt::ISODateWithMs).toUTC();
    QVERIFY(generated.isValid());
    // Both blocks name the same key and are blank while signing, so `%1` fills both places.
    const QByteArray datedBytes =
        QStringLiteral(
            R"({"appName":"Quorvane","datedSignature":%1,"generatedAt":"%2","items":[%3],"schemaVersion":3,"signature":%1})")
            .arg(blank, generated.toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss.zzzZ")), item)
            .toUtf8();
    const QByteArray dated =
        QByteArray::fromBase64(json.member("datedSignature").member("value").toText({}).toLatin1());
    QCOMPARE(verifyWithPyNaCl(publicKey, datedBytes, dated), QStringLiteral("valid"));
    const ReleaseIndex index = ReleaseIndex::fromJson(json);
    // PyNaCl has accepted the handwritten bytes, so equality here ties the library's canonical
    // forms to what the tool really signed.
    QCOMPARE(index.canonicalSignatureBytes(), olderReaderBytes);
    QCOMPARE(index.datedSignatureBytes(), datedBytes);
    const Ed25519ReleaseIndexSignatureVerifier verifier(
        ReleasePublicKeys::normalize({{keyId, QString::fromLatin1(pair.at(1))}}));
    QVERIFY(await(verifier.verify(index)));
    QVERIFY(await(verifier.verifyDated(index)));
}

void TestReleaseSignatures::descriptorVerifierFindsTrimmedKeyIds()
{
    // The blanks are inside the signed document's key id. Verification can succeed only if the id
    // is trimmed before the key is looked up.
    const UpdateJsonValue json = signedDescriptor(m_key, descriptorJson(), "  " + m_key.keyId() + " ");
    QVERIFY(await(Ed25519ReleaseSignatureVerifier(m_key.keys()).verify(ReleaseDescriptor::fromJson(json))));
}

// `kind` picks the exception type: "state" for a missing or failing signature, "unsupported" for a
// URL scheme that isn't handled.
void TestReleaseSignatures::descriptorCheckFails_data()
{
    QTest::addColumn<UpdateJsonValue>("json");
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("message");
    const UpdateJsonValue good = signedDescriptor(m_key, descriptorJson(), m_key.keyId());
    QTest::newRow("no signature") << descriptorJson() << "state"
                                  << "release.json signature is required in production mode.";
    // A value of blanks only counts as no signature and gets the "required" message, not the
    // "failed" one.
    QTest::newRow("blank value") << with(good, "signature.value", "   ") << "state"
                                 << "release.json signature is required in production mode.";
    QTest::newRow("algorithm Ed25519") << with(good, "signature.algorithm", "Ed25519") << "state"
                                       << "Unsupported release.json signature algorithm: Ed25519";
    QTest::newRow("document changed") << with(good, "version", "2.0.1") << "state"
                                      << "release.json signature verification failed.";
    // An unknown key and undecodable base64 share the message of a wrong signature, so the caller
    // can't tell these cases apart by the text.
    QTest::newRow("unknown key id") << with(good, "signature.publicKeyId", "other") << "state"
                                    << "release.json signature verification failed.";
    QTest::newRow("value not base64") << with(good, "signature.value", "***") << "state"
                                      << "release.json signature verification failed.";
    // The URL is changed before signing. The signature is therefore good, and the scheme alone
    // must cause the refusal.
    QTest::newRow("ftp artifact") << signedDescriptor(
                                         m_key,
                                         with(descriptorJson(), "artifact.url", "ftp://a.example/a.zip"),
                                         m_key.keyId())
                                  << "unsupported"
                                  << "Unsupported update URL scheme: ftp";
}

void TestReleaseSignatures::descriptorCheckFails()
{
    QFETCH(UpdateJsonValue, json);
    QFETCH(QString, kind);
    QFETCH(QString, message);
    const ArtifactVerifier verifier(ArtifactVerificationPolicy::requireEd25519Signature(m_key.entries()));
    const ReleaseDescriptor descriptor = ReleaseDescriptor::fromJson(json);
    // The exception type is a template argument, fixed at compile time, so the row's text has to
    // choose between two calls. Any kind other than "state" expects the unsupported error.
    if (kind == QLatin1String("state"))
        expectFailure<UpdateStateError>([&] { await(verifier.verifyDescriptor(descriptor)); }, message);
    else
        expectFailure<UpdateUnsupportedError>([&] { await(verifier.verifyDescriptor(descriptor)); }, message);
}

void TestReleaseSignatures::descriptorCheckPassesASignedDescriptor()
{
    const ArtifactVerifier verifier(ArtifactVerificationPolicy::requireEd25519Signature(m_key.entries()));
    ReleaseDescriptor descriptor =
        ReleaseDescriptor::fromJson(signedDescriptor(m_key, descriptorJson(), m_key.keyId()));
    // Success has no return value to compare: an exception would fail the test.
    await(verifier.verifyDescriptor(descriptor));
    // The version is set on the parsed object, so no JSON parsing stands between the 4 and the
    // verifier. It must refuse the version by itself, with a format error and not a signature
    // error.
    descriptor.schemaVersion = 4;
    expectFailure<UpdateFormatError>([&] { await(verifier.verifyDescriptor(descriptor)); },
                                     QStringLiteral("Unsupported release descriptor schema version: 4"));
}

// Runs the slots under a QCoreApplication, so the test needs no display.
QTEST_GUILESS_MAIN(TestReleaseSignatures)
#include "tst_release_signatures.moc"
