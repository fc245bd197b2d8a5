/*
 * Runs one download of the chosen release and takes the controller from the offer to a stage that
 * is ready to install. downloadUpdate refuses a call out of turn, holds the running flag and turns
 * a failure into the failed state, while runDownload does the transfer and stores the staged
 * result in the controller. The controller owns this object, so after a wait both test a QPointer
 * before they touch either.
 */
#include "updater/controller/update_stage_road.h"

#include "updater/core/errors/update_state_error.h"

#include <QFileInfo>
#include <QPointer>

using Level = UpdateDiagnosticLevel;
using Stage = UpdateDiagnosticStage;

UpdateStageRoad::UpdateStageRoad(DesktopUpdaterController &controller)
    : m_controller(controller)
{
}

QCoro::Task<> UpdateStageRoad::downloadUpdate()
{
    if (!m_controller.m_activeDescriptor || !m_controller.m_updateClient || !m_controller.m_checkResult)
        throw UpdateStateError(QStringLiteral("No zip-first update is available."));
    if (m_controller.m_state.kind == UpdateState::Kind::freshInstallRequired)
        throw UpdateStateError(QStringLiteral("This update must be installed from a fresh download."));
    // Thrown before the try block, so a refused second call neither clears the running download's
    // flag nor puts the controller in the failed state.
    if (m_controller.m_downloadRunning)
        throw UpdateStateError(QStringLiteral("A download is already running."));
    m_controller.m_downloadRunning = true;
    QPointer<DesktopUpdaterController> self(&m_controller);
    // Copied before the wait, so that a failure report names the version this download began with.
    const QString updateVersion = m_controller.m_activeDescriptor->version;
    try {
        co_await runDownload();
    } catch (...) {
        const std::exception_ptr failure = std::current_exception();
        if (self) {
            // Cleared before the failed state goes out, so that a listener may start the next try
            // at once.
            m_controller.m_downloadRunning = false;
            m_controller.record(Level::error, Stage::download, QStringLiteral("Download failed."), failure);
            m_controller.setState(UpdateState::failed(
                failure, m_controller.buildProblemReport(failure, std::nullopt, updateVersion),
                UpdateState::Step::download));
        }
        std::rethrow_exception(failure);
    }
    if (self) {
        m_controller.m_downloadRunning = false;
        if (!m_controller.m_disposed)
            emit m_controller.changed();
    }
}

QCoro::Task<> UpdateStageRoad::runDownload()
{
    QPointer<DesktopUpdaterController> self(&m_controller);
    // Read before the downloading state replaces the one that holds the answer.
    const bool mandatory = m_controller.m_state.kind == UpdateState::Kind::available
                               ? m_controller.m_state.mandatory
                               : m_controller.m_state.kind == UpdateState::Kind::blockedBySupportPolicy;
    const qint64 length = m_controller.m_activeDescriptor->artifact.length;
    m_controller.clearStageFields();
    m_controller.record(Level::info, Stage::download,
                        QStringLiteral("Downloading update artifact from ") +
                            m_controller.m_activeDescriptor->artifact.url.toString());
    m_controller.setState(UpdateState::downloading(0, length));
    // Local shares keep the client and the check result alive through the wait, even if the
    // controller goes.
    std::shared_ptr<UpdateClient> client = m_controller.m_updateClient;
    std::shared_ptr<UpdateCheckResult> result = m_controller.m_checkResult;
    // Without a total from the transfer the descriptor's length stands in: 512 bytes received of a
    // 2048-byte artifact give downloading(512, 2048).
    DownloadProgress progress = [self, length](qint64 received, std::optional<qint64> total) {
        if (self)
            self->setState(UpdateState::downloading(received, total.value_or(length)));
    };
    const UpdateStageResult staged = co_await client->downloadVerifyAndStage(result, progress);
    if (!self)
        co_return;
    m_controller.m_stageResult = std::make_shared<UpdateStageResult>(staged);
    // canonicalFilePath resolves symbolic links but is empty for a path that does not exist; the
    // path then stays as reported.
    const QString canonical = QFileInfo(staged.stagingPath).canonicalFilePath();
    m_controller.m_stagingPath = canonical.isEmpty() ? staged.stagingPath : canonical;
    m_controller.m_stageProvenance = staged.provenance;
    m_controller.m_stageProvenanceSha256 = staged.stageProvenanceSha256;
    m_controller.record(Level::info, Stage::verify, QStringLiteral("Update artifact verified."));
    m_controller.record(Level::info, Stage::stage,
                        QStringLiteral("Update staged at ") + *m_controller.m_stagingPath);
    // Last, so that listeners find the stage fields filled.
    m_controller.setState(UpdateState::readyToInstall(mandatory));
}
