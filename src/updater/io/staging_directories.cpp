/*
 * Manages stage directories on disk from creation to removal. A stage gets a name that ends in a
 * random nonce, is filled by its user, and is then sealed with a marker file that records the
 * nonce, the release digests and an inventory of the contents. Verification reads the marker back,
 * compares its digest with the one given and takes a second inventory, and deletion goes through
 * the same verification. Nothing is held in memory between calls: the directory name, the marker
 * and the contents are the whole state. Problems are reported by throwing.
 */
#include "updater/io/staging_directories.h"

#include "core/durable_file.h"
#include "updater/core/errors/update_file_system_error.h"
#include "updater/core/errors/update_format_error.h"
#include "updater/core/json/canonical_json.h"
#include "updater/core/json/update_json_reader.h"

#include <QCryptographicHash>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Does not follow a link in the last path component, so callers see the link itself. False stands
// for any failure, not just a missing path.
bool lstatOf(const QString &path, struct stat &status)
{
    return ::lstat(QFile::encodeName(path).constData(), &status) == 0;
}

// Compares text only, so both paths must already be canonical. The first test is needed for "/",
// whose absolutePath is "/" again.
bool isDirectChild(const QString &child, const QString &parent)
{
    return child != parent && QFileInfo(child).absolutePath() == parent;
}

// The added slash keeps siblings out: "/tmp/stage2" starts with "/tmp/stage" but not with
// "/tmp/stage/".
bool isWithin(const QString &path, const QString &root)
{
    return path == root || path.startsWith(root + QLatin1Char('/'));
}

QString sha256Hex(const QByteArray &bytes)
{
    return QString::fromLatin1(QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex());
}

} // namespace

// The lstat comes first because canonicalFilePath would silently follow a link given as the path
// itself. Links in parent components are accepted and resolved, which lets callers compare the
// results as plain text.
QString StagingDirectories::canonicalRealDirectory(const QString &path, const QString &label)
{
    struct stat status {};
    if (!lstatOf(path, status) || !S_ISDIR(status.st_mode))
        throw UpdateFileSystemError(label + QStringLiteral(" must be a real directory."), path);
    const QString resolved = QFileInfo(path).canonicalFilePath();
    // canonicalFilePath is empty for a path that does not exist, which happens here when the
    // directory vanishes after the lstat.
    if (resolved.isEmpty())
        throw UpdateFileSystemError(label + QStringLiteral(" must be a real directory."), path);
    return QDir::cleanPath(resolved);
}

QString StagingDirectories::createNonce()
{
    quint8 bytes[16];
    QRandomGenerator::system()->fillRange(reinterpret_cast<quint32 *>(bytes), 4);
    // These two masks give the random bytes the form of a version 4 UUID: the high half of byte 6
    // becomes 4 and the top two bits of byte 8 become 10. For example, 0xAB turns into 0x4B, and
    // 0xFF into 0xBF.
    bytes[6] = quint8((bytes[6] & 0x0F) | 0x40);
    bytes[8] = quint8((bytes[8] & 0x3F) | 0x80);
    const QString hex = QString::fromLatin1(QByteArray(reinterpret_cast<const char *>(bytes), 16).toHex());
    return hex.mid(0, 8) + QLatin1Char('-') + hex.mid(8, 4) + QLatin1Char('-') + hex.mid(12, 4) +
           QLatin1Char('-') + hex.mid(16, 4) + QLatin1Char('-') + hex.mid(20);
}

// Ties a directory to its nonce through its name, so a renamed stage, or a marker copied into
// another stage, is refused.
void StagingDirectories::validateOwnedStageName(const QString &stage, const QString &nonce)
{
    if (!StagedUpdateProvenance::isNonce(nonce) || QFileInfo(stage).fileName() != prefix() + nonce)
        failFormat(QStringLiteral("Stage root is not bound to its marker nonce."));
}

QString StagingDirectories::createOwnedStagingDirectory(const QString &parent)
{
    const QString realParent = canonicalRealDirectory(parent, QStringLiteral("staging parent"));
    // Only a filesystem root is its own absolutePath.
    if (QFileInfo(realParent).absolutePath() == realParent)
        throw UpdateFileSystemError(QStringLiteral("Filesystem roots cannot be staging parents."), parent);
    const QString nonce = createNonce();
    // Uses the same test as later validation, so no stage is created that could not be sealed,
    // read or deleted afterwards.
    if (!StagedUpdateProvenance::isNonce(nonce))
        failFormat(QStringLiteral("Invalid owned staging nonce: ") + nonce);
    const QString stage = realParent + QLatin1Char('/') + prefix() + nonce;
    if (!isDirectChild(stage, realParent))
        throw UpdateFileSystemError(QStringLiteral("Owned staging child escapes its canonical parent."),
                                    stage);
    struct stat status {};
    // lstat also reports a dangling link as present, where a check that follows links would call
    // the name free.
    if (lstatOf(stage, status))
        throw UpdateFileSystemError(QStringLiteral("Owned staging child already exists."), stage);
    // mkdir(2) fails when anything appeared at the path in between: the stage is ours alone.
    if (::mkdir(QFile::encodeName(stage).constData(), 0700) != 0)
        throw UpdateFileSystemError(QStringLiteral("Unable to exclusively create owned staging child."),
                                    stage);
    return stage;
}

QString StagingDirectories::fileSha256(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw UpdateFileSystemError(QStringLiteral("Cannot open file: ") + file.errorString(), path);
    QCryptographicHash hash(QCryptographicHash::Sha256);
    // addData reads the device to its end and returns false on a read error, so a partial digest
    // is never returned.
    if (!hash.addData(&file))
        throw UpdateFileSystemError(QStringLiteral("Cannot read file: ") + file.errorString(), path);
    return QString::fromLatin1(hash.result().toHex());
}

std::vector<StagedUpdateProvenanceEntry> StagingDirectories::inventory(const QString &stage)
{
    const QString root = canonicalRealDirectory(stage, QStringLiteral("stage root"));
    std::vector<StagedUpdateProvenanceEntry> entries;
    // Hidden brings in dot files, and System brings in broken links, sockets and pipes, so odd
    // entries reach the type checks below instead of being passed over. Without FollowSymlinks the
    // walk does not descend into linked directories.
    QDirIterator it(root, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        const QString relative = QDir(root).relativeFilePath(path);
        StagedUpdateProvenanceEntry::validateRelativePath(relative, QStringLiteral("inventory path"));
        // The marker cannot contain its own digest, so it is left out. Only the one at the top of
        // the stage matches; a file of that name in a subfolder is recorded like any other.
        if (relative == markerName())
            continue;
        struct stat status {};
        if (!lstatOf(path, status))
            throw UpdateFileSystemError(QStringLiteral("Unsupported staged filesystem entry."), path);
        StagedUpdateProvenanceEntry entry;
        entry.path = relative;
        if (S_ISREG(status.st_mode)) {
            entry.kind = QStringLiteral("file");
            entry.length = qint64(status.st_size);
            entry.sha256 = fileSha256(path);
        } else if (S_ISDIR(status.st_mode)) {
            entry.kind = QStringLiteral("directory");
        } else if (S_ISLNK(status.st_mode)) {
            entry.kind = QStringLiteral("symlink");
            QByteArray target(4096, '\0');
            const ssize_t length =
                ::readlink(QFile::encodeName(path).constData(), target.data(), size_t(target.size()));
            if (length < 0)
                throw UpdateFileSystemError(QStringLiteral("Unsupported staged filesystem entry."), path);
            // readlink adds no terminator, so the buffer is cut to the returned count; otherwise
            // its zero padding would become part of the target.
            target.resize(length);
            entry.target = QFile::decodeName(target).replace(QLatin1Char('\\'), QLatin1Char('/'));
            StagedUpdateProvenanceEntry::validateRelativePath(entry.target, QStringLiteral("symlink target"));
            // Resolves the target as text from the folder that holds the link. In a stage /s, a
            // link /s/lib/a to ../b gives /s/b, which is inside, while ../../b gives /b, which
            // isWithin rejects.
            const QString resolved =
                QDir::cleanPath(QFileInfo(path).absolutePath() + QLatin1Char('/') + entry.target);
            if (!isWithin(resolved, root))
                failFormat(QStringLiteral("Symlink target escapes stage: ") + relative);
        } else {
            throw UpdateFileSystemError(QStringLiteral("Unsupported staged filesystem entry."), path);
        }
        entries.push_back(std::move(entry));
    }
    // Directory iteration has no fixed order. Sorting lets verifyStagedUpdateProvenance compare
    // two inventories by their serialized bytes.
    std::sort(entries.begin(), entries.end(), [](const auto &a, const auto &b) {
        return StagedUpdateProvenanceEntry::pathLess(a.path, b.path);
    });
    return entries;
}

// Call this after the last change to the stage: a file added, altered or removed later makes
// verification fail.
StagedUpdateProvenanceState StagingDirectories::writeStagedUpdateProvenance(const QString &artifactSha256,
                                                                            const QString &descriptorSha256,
                                                                            const QString &nonce,
                                                                            const QString &packageId,
                                                                            const QString &stage)
{
    const QString root = canonicalRealDirectory(stage, QStringLiteral("stage root"));
    validateOwnedStageName(root, nonce);
    if (packageId.trimmed().isEmpty() || !StagedUpdateProvenance::isDigest(artifactSha256) ||
        !StagedUpdateProvenance::isDigest(descriptorSha256))
        failFormat(QStringLiteral("Stage provenance metadata is invalid."));
    const QString markerPath = root + QLatin1Char('/') + markerName();
    struct stat status {};
    // Stops early, before the costly inventory. The O_EXCL open below still decides if a marker
    // appears in the meantime.
    if (lstatOf(markerPath, status))
        throw UpdateFileSystemError(QStringLiteral("Stage provenance marker already exists."), markerPath);
    StagedUpdateProvenance provenance{nonce, packageId, descriptorSha256, artifactSha256, inventory(root)};
    const QByteArray bytes = provenance.canonicalJson();
    const DurableFile::Outcome outcome = DurableFile::write(markerPath, bytes, O_CREAT | O_EXCL);
    if (outcome == DurableFile::Outcome::notOpened)
        throw UpdateFileSystemError(QStringLiteral("Stage provenance marker already exists."), markerPath);
    if (outcome != DurableFile::Outcome::written)
        throw UpdateFileSystemError(QStringLiteral("Cannot write stage provenance marker."), markerPath);
    // The digest covers the exact bytes written. Keep it outside the stage, since verification
    // needs it as the expected value.
    return {std::move(provenance), sha256Hex(bytes)};
}

// Checks the marker's form and its tie to the directory name, but not the staged files;
// verifyStagedUpdateProvenance does that.
StagedUpdateProvenanceState StagingDirectories::readStagedUpdateProvenance(const QString &stage)
{
    const QString root = canonicalRealDirectory(stage, QStringLiteral("stage root"));
    const QString markerPath = root + QLatin1Char('/') + markerName();
    struct stat status {};
    if (!lstatOf(markerPath, status) || !S_ISREG(status.st_mode))
        failFormat(QStringLiteral("Stage provenance marker is missing or not a file."));
    QFile file(markerPath);
    if (!file.open(QIODevice::ReadOnly))
        throw UpdateFileSystemError(QStringLiteral("Cannot open file: ") + file.errorString(), markerPath);
    const QByteArray bytes = file.readAll();
    StagedUpdateProvenance provenance = StagedUpdateProvenance::fromJson(UpdateJsonReader::parse(bytes));
    // Serializing the parsed marker must reproduce the file byte for byte, so even one added space
    // is refused and a given provenance has a single accepted form.
    if (provenance.canonicalJson() != bytes)
        failFormat(QStringLiteral("Stage provenance marker is not canonical."));
    validateOwnedStageName(root, provenance.nonce);
    return {std::move(provenance), sha256Hex(bytes)};
}

StagedUpdateProvenance StagingDirectories::verifyStagedUpdateProvenance(const QString &expectedMarkerSha256,
                                                                        const QString &stage)
{
    if (!StagedUpdateProvenance::isDigest(expectedMarkerSha256))
        failFormat(QStringLiteral("Expected provenance SHA-256 is invalid."));
    StagedUpdateProvenanceState state = readStagedUpdateProvenance(stage);
    // Catches a marker that was rewritten to match altered files, which the inventory comparison
    // below would accept. It also comes before that comparison because the inventory hashes every
    // file.
    if (state.markerSha256 != expectedMarkerSha256)
        failFormat(QStringLiteral("Stage provenance marker digest changed."));
    if (CanonicalJson::bytes(StagedUpdateProvenance::entriesJson(state.provenance.entries)) !=
        CanonicalJson::bytes(StagedUpdateProvenance::entriesJson(inventory(stage))))
        failFormat(QStringLiteral("Staged update inventory changed."));
    return std::move(state.provenance);
}

// Deletes only a sealed stage whose contents are unchanged. One without a marker fails in
// readStagedUpdateProvenance and stays on disk.
void StagingDirectories::deleteOwnedStagingDirectory(const QString &nonce, const QString &parent,
                                                     const QString &stage)
{
    if (!StagedUpdateProvenance::isNonce(nonce))
        failFormat(QStringLiteral("Owned staging cleanup nonce is invalid."));
    const QString realParent = canonicalRealDirectory(parent, QStringLiteral("staging parent"));
    const QString root = canonicalRealDirectory(stage, QStringLiteral("stage root"));
    if (!isDirectChild(root, realParent))
        failFormat(QStringLiteral("Owned staging cleanup path escapes parent."));
    validateOwnedStageName(root, nonce);
    const StagedUpdateProvenanceState state = readStagedUpdateProvenance(root);
    if (state.provenance.nonce != nonce)
        failFormat(QStringLiteral("Owned staging cleanup nonce does not match."));
    // The expected digest was read from this same marker a moment ago, so the check that matters
    // here is the new inventory against the recorded one.
    verifyStagedUpdateProvenance(state.markerSha256, root);
    // removeRecursively carries on past entries it cannot remove, so after this error the stage
    // may be partly gone.
    if (!QDir(root).removeRecursively())
        throw UpdateFileSystemError(QStringLiteral("Cannot delete staging directory."), root);
}
