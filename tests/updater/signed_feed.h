/*
 * Publishes a small update feed that a client can follow link by link: the signed index names the
 * descriptor's URL, and the descriptor names the archive's URL with its SHA-256 and length.
 * publish() builds all three from one Release and the archive held at that moment, then hands them
 * to the server. setArchive() and setUnpackedLength() therefore show only in the next publish().
 * Index and descriptor are signed with the same key, which a test can read through key() to make a
 * client accept the feed.
 */
#pragma once

#include "release_fixtures.h"
#include "test_feed_server.h"
#include "updater/core/json/canonical_json.h"
#include "updater/core/release/release_descriptor.h"
#include "updater/core/release/release_index.h"
#include "updater/io/composite_update_transport.h"
#include "zip_builder.h"

#include <QCryptographicHash>

// A release feed on the loopback test server, signed with a key pair made
// for this run: "/app-release" (the index), "/release.json" and "/artifact.zip".
class SignedFeed {
public:
    // The defaults agree with the version.json inside the default archive (2.0.0, build 20). A
    // test that sets another version or build here and leaves the archive alone publishes a feed
    // whose archive still says 2.0.0.
    struct Release {
        QString version = QStringLiteral("2.0.0");
        std::optional<qint64> buildNumber = 20;
        bool mandatory = false;
        std::optional<QString> freshInstallUrl;
        std::optional<QString> freshInstallMessage;
        // The first text becomes minimumSupportedVersion, the second enforcedAfter.
        std::optional<std::pair<QString, QString>> supportPolicy;
        // When false, the descriptor goes out without a signature from this key, while the index
        // is still signed.
        bool signDescriptor = true;
    };

    SignedFeed()
    {
        ZipBuilder zip;
        // 0100755 marks a regular file with mode 755, so the unpacked program is executable.
        zip.add("quorvane", QByteArray(50000, 'q')).unixMode = 0100755;
        zip.add("data/");
        zip.add("data/assets/");
        zip.add("data/assets/version.json", R"({"version":"2.0.0","build_number":20})");
        m_archive = zip.build();
    }

    TestFeedServer &server() { return m_server; }
    const TestSigningKey &key() const { return m_key; }
    const QByteArray &archive() const { return m_archive; }
    void setArchive(QByteArray archive) { m_archive = std::move(archive); }
    // The size the descriptor says the archive unpacks to; none when unset.
    void setUnpackedLength(qint64 bytes) { m_unpackedLength = bytes; }
    QUrl indexUrl() const { return m_server.url(QStringLiteral("/app-release")); }

    void publish(const Release &release)
    {
        using namespace ReleaseFixtures;
        m_server.serve(QStringLiteral("/artifact.zip"), m_archive);
        UpdateJsonValue descriptor = descriptorJson();
        descriptor = with(descriptor, "version", release.version);
        // Without a build number the descriptor gets a default-constructed value here, whereas the
        // index item further down leaves the key out.
        descriptor = with(descriptor, "buildNumber",
                          release.buildNumber ? UpdateJsonValue(*release.buildNumber) : UpdateJsonValue());
        descriptor =
            with(descriptor, "artifact.url", m_server.url(QStringLiteral("/artifact.zip")).toString());
        // Hash and length are taken from the same bytes that were just served, so the two agree
        // until a test serves something else on the path.
        descriptor = with(descriptor, "artifact.sha256", QString::fromLatin1(sha256Hex(m_archive)));
        descriptor = with(descriptor, "artifact.length", qint64(m_archive.size()));
        // Any negative length counts as unset; 0 is written like other sizes.
        if (m_unpackedLength >= 0)
            descriptor = with(descriptor, "artifact.unpackedLength", m_unpackedLength);
        m_server.serve(QStringLiteral("/release.json"), release.signDescriptor
                                                            ? signedBytes<ReleaseDescriptor>(descriptor)
                                                            : CanonicalJson::encode(descriptor).toUtf8());
        UpdateJsonValue item = UpdateJsonValue::object();
        item.insert("version", release.version);
        if (release.buildNumber)
            item.insert("buildNumber", *release.buildNumber);
        item.insert("platform", "linux");
        item.insert("mandatory", release.mandatory);
        item.insert("release", m_server.url(QStringLiteral("/release.json")).toString());
        // The message travels only inside freshInstall, so a Release with a message but no URL
        // publishes neither.
        if (release.freshInstallUrl) {
            UpdateJsonValue fresh = UpdateJsonValue::object();
            fresh.insert("downloadUrl", *release.freshInstallUrl);
            if (release.freshInstallMessage)
                fresh.insert("message", *release.freshInstallMessage);
            item.insert("freshInstall", fresh);
        }
        UpdateJsonValue index = UpdateJsonValue::object();
        index.insert("schemaVersion", 3);
        index.insert("appName", "Quorvane");
        if (release.supportPolicy) {
            UpdateJsonValue policy = UpdateJsonValue::object();
            policy.insert("minimumSupportedVersion", release.supportPolicy->first);
            policy.insert("enforcedAfter", release.supportPolicy->second);
            index.insert("supportPolicy", policy);
        }
        index.insert("items", UpdateJsonValue::array({item}));
        m_server.serve(QStringLiteral("/app-release"), signedBytes<ReleaseIndex>(index));
    }

    // A transport that retries at once.
    static std::unique_ptr<BoundedUpdateTransport> transport()
    {
        // The wait is replaced by a coroutine that ends at once, whatever delay is asked for. The
        // inner lambda captures nothing, so its task does not depend on the closure, which is gone
        // when the return statement ends.
        auto instant = [](std::chrono::milliseconds) -> QCoro::Task<> {
            return []() -> QCoro::Task<> { co_return; }();
        };
        // Retry policy and timeouts stay at their defaults; only the pause between attempts is
        // cut.
        return std::make_unique<CompositeUpdateTransport>(std::make_unique<HttpUpdateTransport>(
            UpdateRetryPolicy(), HttpUpdateTransport::Timeouts(), instant));
    }

    static QByteArray sha256Hex(const QByteArray &bytes)
    {
        return QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex();
    }

private:
    UpdateJsonValue signatureJson(const QString &value) const
    {
        UpdateJsonValue signature = UpdateJsonValue::object();
        signature.insert("algorithm", "ed25519");
        signature.insert("publicKeyId", m_key.keyId());
        signature.insert("value", value);
        return signature;
    }

    // Signs in two passes, because the signature is part of the document. The JSON first gets a
    // signature object without its final value and is parsed as Document, which yields the
    // canonical bytes to sign. The same JSON is then encoded with the real value. Algorithm and
    // key id are equal in both passes, so only the value differs between what was parsed and what
    // is sent.
    template <typename Document> QByteArray signedBytes(UpdateJsonValue json) const
    {
        json = ReleaseFixtures::with(json, "signature", signatureJson(QString()));
        const QByteArray bytes = Document::fromJson(json).canonicalSignatureBytes();
        return CanonicalJson::encode(
                   ReleaseFixtures::with(json, "signature", signatureJson(m_key.sign(bytes))))
            .toUtf8();
    }

    TestSigningKey m_key;
    TestFeedServer m_server;
    QByteArray m_archive;
    qint64 m_unpackedLength = -1;
};
