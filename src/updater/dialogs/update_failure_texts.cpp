/*
 * Picks the failure text from the stored exception and the step that met it. The entry point
 * rethrows the exception to learn its kind, and the helpers above it each build one text, taking
 * the localization's wording when given and the English fallback otherwise. Kinds that mean
 * different things at different steps go through refusedText or check the step themselves.
 */
#include "updater/dialogs/update_failure_texts.h"

#include "updater/core/errors/update_disk_space_error.h"
#include "updater/core/errors/update_format_error.h"
#include "updater/core/errors/update_state_error.h"
#include "updater/core/errors/update_unsafe_path_error.h"
#include "updater/core/update_dialog_texts.h"
#include "updater/io/native_platform_error.h"
#include "updater/io/update_download_size_limit_error.h"
#include "updater/io/update_http_error.h"

using Step = UpdateState::Step;
using UpdateDialogTexts::formatSize;
using UpdateDialogTexts::getLocalizedString;

namespace {

// Only an absent text falls back; one that is given but empty is used as it is.
QString text(const std::optional<QString> &given, const QString &fallback)
{
    return given.value_or(fallback);
}

// The fallback guarantees a template, so getLocalizedString is never asked to fill an absent one.
QString withVersion(const std::optional<QString> &given, const QString &fallback, const QString &version)
{
    return *getLocalizedString(text(given, fallback), {version});
}

QString laterText(const DesktopUpdateLocalization &texts)
{
    return text(texts.failedMessage, QStringLiteral("Please try again later."));
}

QString diskSpaceText(const UpdateDiskSpaceError &error, const DesktopUpdateLocalization &texts,
                      const QString &version)
{
    // The values stand in the order of the fallback's four placeholders: version, needed size,
    // path, free size.
    return *getLocalizedString(
        text(texts.notEnoughSpaceText,
             QStringLiteral("Not enough space to install version {}: it needs {} of free space in {}, but "
                            "only {} are free. Free some disk space and try again.")),
        {version, formatSize(error.neededBytes()), error.path(), formatSize(error.freeBytes())});
}

QString unreachableText(const DesktopUpdateLocalization &texts)
{
    return text(texts.unreachableText, QStringLiteral("The update server could not be reached or did not "
                                                      "answer. Check your connection and try again."));
}

QString indexRefusedText(const DesktopUpdateLocalization &texts)
{
    return text(
        texts.indexRefusedText,
        QStringLiteral("The release information from the update server was refused: it is not signed as "
                       "it should be, cannot be read, or is older than what this copy has already "
                       "seen. Nothing was downloaded. Try again later."));
}

QString downloadFailedText(const DesktopUpdateLocalization &texts, const QString &version)
{
    return withVersion(
        texts.downloadFailedText,
        QStringLiteral("The download of version {} could not be completed or did not match the "
                       "published release, so it was discarded. Try again later."),
        version);
}

QString unsafePathText(const DesktopUpdateLocalization &texts, const QString &version)
{
    return withVersion(
        texts.unsafePathText,
        QStringLiteral("The download of version {} matched the published release, but it holds "
                       "a file whose path lies outside its folder, so it was discarded and "
                       "nothing was installed."),
        version);
}

QString stageChangedText(const DesktopUpdateLocalization &texts, const QString &version)
{
    return withVersion(texts.stageChangedText,
                       QStringLiteral("The download of version {} changed or was removed before it could be "
                                      "installed, so nothing was installed. Check again to download it once "
                                      "more."),
                       version);
}

// What a document, archive or stage that breaks its rules means where it failed.
QString refusedText(Step step, const DesktopUpdateLocalization &texts, const QString &version)
{
    // The same kind of error reads differently by step: an UpdateFormatError met by the check
    // means refused release information, met by the download a discarded download, and met by the
    // install a changed stage.
    switch (step) {
    case Step::check:
        return indexRefusedText(texts);
    case Step::download:
        return downloadFailedText(texts, version);
    case Step::install:
        return stageChangedText(texts, version);
    default:
        return laterText(texts);
    }
}

} // namespace

namespace UpdateFailureTexts {

// The updater's failures tell their cause by their kind and by the step
// that met them: a check refuses the index or a descriptor whose signature
// fails (a state error there), a download refuses an artifact whose length
// or digest differs (a file-system error there), a hand-off refuses a stage
// whose provenance changed.
QString content(const UpdateState &failed, const DesktopUpdateLocalization &texts, const QString &version)
{
    const Step step = failed.failedStep;
    // An exception_ptr reveals its type only by being rethrown. Handlers are tried from top to
    // bottom, so a kind that derives from another must stand before it. Without a stored error
    // nothing is thrown and the general text at the end applies.
    try {
        if (failed.error)
            std::rethrow_exception(failed.error);
    } catch (const UpdateDiskSpaceError &error) {
        return diskSpaceText(error, texts, version);
    } catch (const UpdateHttpError &) {
        // The step does not matter here: an HTTP failure gives this text wherever it occurs.
        return unreachableText(texts);
    } catch (const UpdateUnsafePathError &) {
        return unsafePathText(texts, version);
    } catch (const UpdateFormatError &) {
        return refusedText(step, texts, version);
    } catch (const UpdateDownloadSizeLimitError &) {
        // A body over its cap counts like a malformed one: in the check it refuses the index, in
        // the download it discards the artifact.
        return refusedText(step, texts, version);
    } catch (const UpdateStateError &) {
        // A state error from another step leaves the handler without returning and ends at the
        // general text.
        if (step == Step::check)
            return indexRefusedText(texts);
    } catch (const UpdateFileSystemError &) {
        // Outside the download, a file-system error says nothing about the artifact, so it too
        // falls to the general text.
        if (step == Step::download)
            return downloadFailedText(texts, version);
    } catch (const NativePlatformError &refusal) {
        // The platform's refusals are told apart by code, and this is the only one with a text of
        // its own.
        if (refusal.code() == QLatin1String("StageRejected"))
            return stageChangedText(texts, version);
    } catch (...) {
    }
    // Reached without a stored error, with a kind not listed above, and from handlers whose step
    // or code did not match.
    return laterText(texts);
}

} // namespace UpdateFailureTexts
