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
    json = with(json, "signature", signatureJson("ed25519", keyId, QString()));
    const QByteArray bytes = ReleaseDescriptor::fromJson(json).canonicalSignatureBytes();
    return with(json, "signature", signatureJson("ed25519", keyId, key.sign(bytes)));
}

UpdateJsonValue indexJson()
{
    return jsonOf(
        R"({"schemaVersion":3,"appName":"Quorvane","items":[{"version":"2.0.0","platform":"linux","release":"https://r.example/2.0.0.json"}]})");
}

UpdateJsonValue signedIndex(const TestSigningKey &key, UpdateJsonValue json, const QString &keyId)
{
    json = with(json, "signature", signatureJson("ed25519", keyId, QString()));
    const QByteArray bytes = ReleaseIndex::fromJson(json).canonicalSignatureBytes();
    return with(json, "signature", signatureJson("ed25519", keyId, key.sign(bytes)));
}

bool verifyIndex(const TestSigningKey &key, const UpdateJsonValue &json)
{
    return runTask(Ed25519ReleaseIndexSignatureVerifier(key.keys()).verify(ReleaseIndex::fromJson(json)));
}

// Verification by PyNaCl, an implementation independent of this code base.
QString verifyWithPyNaCl(const QByteArray &publicKey, const QByteArray &message, const QByteArray &signature)
{
    QTemporaryDir dir;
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
    QProcess python;
    python.start(QStringLiteral("/usr/bin/python3"),
                 {QStringLiteral("-c"), QString::fromLatin1(script), dir.path()});
    if (!python.waitForFinished(30000))
        return QStringLiteral("python did not finish");
    return QString::fromUtf8(python.readAllStandardOutput()).trimmed() +
           QString::fromUtf8(python.readAllStandardError());
}

} // namespace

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
    void descriptorVerifierFindsTrimmedKeyIds();
    void descriptorCheckFails_data();
    void descriptorCheckFails();
    void descriptorCheckPassesASignedDescriptor();

private:
    TestSigningKey m_key;
};

void TestReleaseSignatures::normalizesKeys_data()
{
    QTest::addColumn<QStringList>("ids");
    QTest::addColumn<QStringList>("keys");
    QTest::addColumn<QString>("message");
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
    QTest::newRow("padding missing") << QStringList{"a"} << QStringList{good.left(43)}
                                     << "Release public key a must be strict base64.";
    QTest::newRow("url alphabet") << QStringList{"a"} << QStringList{QString(good).replace(0, 1, "-")}
                                  << "Release public key a must be strict base64.";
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
    if (message.isEmpty())
        QCOMPARE(normalizeReleasePublicKeys(entries).keys().size(), ids.size());
    else
        expectFailure<UpdateFormatError>([&] { normalizeReleasePublicKeys(entries); }, message);
}

void TestReleaseSignatures::keepsTrimmedIds()
{
    const ReleasePublicKeys keys = normalizeReleasePublicKeys({{" release-x ", m_key.publicKeyBase64()}});
    QCOMPARE(keys.keys().keys(), QStringList{"release-x"});
}

void TestReleaseSignatures::builtInKeyIsValid()
{
    const ReleasePublicKeys keys = ReleasePublicKeys::builtIn();
    QCOMPARE(keys.keys().size(), 1);
    const QString id = keys.keys().firstKey();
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
    flipped[10] = char(flipped[10] ^ 0x01);
    QTest::newRow("signed") << good << true;
    QTest::newRow("unknown key added") << with(good, "mirror", "elsewhere") << true;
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
    QTest::newRow("algorithm Ed25519") << with(good, "signature.algorithm", "Ed25519") << false;
    QTest::newRow("63-byte value") << with(good, "signature.value",
                                           QString::fromLatin1(raw.left(63).toBase64()))
                                   << false;
    QTest::newRow("value not base64") << with(good, "signature.value", "!!!!") << false;
    QTest::newRow("empty value") << with(good, "signature.value", "") << false;
    QTest::newRow("no signature") << indexJson() << false;
    TestSigningKey other;
    QTest::newRow("signed by another key") << signedIndex(other, indexJson(), m_key.keyId()) << false;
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
    tampered[tampered.size() / 2] = char(tampered[tampered.size() / 2] ^ 0x20);
    QCOMPARE(verifyWithPyNaCl(publicKey, tampered, signature), QStringLiteral("invalid"));
    Ed25519ReleaseSignatureVerifier verifier(m_key.keys());
    QVERIFY(runTask(verifier.verify(descriptor)));
    QVERIFY(!runTask(verifier.verify(descriptor, tampered)));
}

void TestReleaseSignatures::descriptorVerifierFindsTrimmedKeyIds()
{
    const UpdateJsonValue json = signedDescriptor(m_key, descriptorJson(), "  " + m_key.keyId() + " ");
    QVERIFY(runTask(Ed25519ReleaseSignatureVerifier(m_key.keys()).verify(ReleaseDescriptor::fromJson(json))));
}

void TestReleaseSignatures::descriptorCheckFails_data()
{
    QTest::addColumn<UpdateJsonValue>("json");
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("message");
    const UpdateJsonValue good = signedDescriptor(m_key, descriptorJson(), m_key.keyId());
    QTest::newRow("no signature") << descriptorJson() << "state"
                                  << "release.json signature is required in production mode.";
    QTest::newRow("blank value") << with(good, "signature.value", "   ") << "state"
                                 << "release.json signature is required in production mode.";
    QTest::newRow("algorithm Ed25519") << with(good, "signature.algorithm", "Ed25519") << "state"
                                       << "Unsupported release.json signature algorithm: Ed25519";
    QTest::newRow("document changed") << with(good, "version", "2.0.1") << "state"
                                      << "release.json signature verification failed.";
    QTest::newRow("unknown key id") << with(good, "signature.publicKeyId", "other") << "state"
                                    << "release.json signature verification failed.";
    QTest::newRow("value not base64") << with(good, "signature.value", "***") << "state"
                                      << "release.json signature verification failed.";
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
    if (kind == QLatin1String("state"))
        expectFailure<UpdateStateError>([&] { runTask(verifier.verifyDescriptor(descriptor)); }, message);
    else
        expectFailure<UpdateUnsupportedError>([&] { runTask(verifier.verifyDescriptor(descriptor)); },
                                              message);
}

void TestReleaseSignatures::descriptorCheckPassesASignedDescriptor()
{
    const ArtifactVerifier verifier(ArtifactVerificationPolicy::requireEd25519Signature(m_key.entries()));
    ReleaseDescriptor descriptor =
        ReleaseDescriptor::fromJson(signedDescriptor(m_key, descriptorJson(), m_key.keyId()));
    runTask(verifier.verifyDescriptor(descriptor));
    descriptor.schemaVersion = 4;
    expectFailure<UpdateFormatError>([&] { runTask(verifier.verifyDescriptor(descriptor)); },
                                     QStringLiteral("Unsupported release descriptor schema version: 4"));
}

QTEST_GUILESS_MAIN(TestReleaseSignatures)
#include "tst_release_signatures.moc"
