#include "fake_native_installer_channel.h"
#include "i18n/locale_settings.h"
#include "i18n/translation_provider.h"
#include "peers/task_wait.h"
#include "signed_feed.h"
#include "updater/controller/desktop_updater_controller.h"
#include "updater/core/errors/update_disk_space_error.h"
#include "updater/core/errors/update_state_error.h"
#include "updater/core/update_dialog_texts.h"
#include "updater/dialogs/translated_update_texts.h"
#include "updater/dialogs/update_dialog_model.h"
#include "updater/dialogs/update_dialog_requests.h"
#include "updater/dialogs/update_report_layout.h"
#include "updater/dialogs/updater_slot.h"
#include "updater/io/json_file_update_recovery_store.h"
#include "updater/io/native_platform_error.h"
#include "zip_builder.h"

#include <QCoroTask>
#include <QDir>
#include <QGuiApplication>
#include <QQmlApplicationEngine>
#include <QQuickItem>
#include <QQuickStyle>
#include <QQuickWindow>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtQml/QQmlExtensionPlugin>
#include <sched.h>
#include <sys/mount.h>
#include <unistd.h>

Q_IMPORT_QML_PLUGIN(Quorvane_ComponentsPlugin)
Q_IMPORT_QML_PLUGIN(Quorvane_UpdaterPlugin)

using Kind = UpdateState::Kind;

class TestUpdateDialog : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void formatsSizesAndTemplates_data();
    void formatsSizesAndTemplates();
    void formatsTheEnforcementInstantInUtc();
    void labelsTheDownload_data();
    void labelsTheDownload();
    void dismissesOnlyOptionalStates_data();
    void dismissesOnlyOptionalStates();
    void measuresTheReportDialog_data();
    void measuresTheReportDialog();
    void describesEachState_data();
    void describesEachState();
    void namesTheSupportPolicy();
    void requestsTheDialogOnceAndNotWhenSkipped();
    void buildsTheDialogOnlyOnceAsked();
    void tellsACopyThatCannotInstallItsWayOut_data();
    void tellsACopyThatCannotInstallItsWayOut();
    void tellsARollbackOnceBeforeTheOffer_data();
    void tellsARollbackOnceBeforeTheOffer();
    void tellsWhereAFailedRollbackLeftBothVersions_data();
    void tellsWhereAFailedRollbackLeftBothVersions();
    void tellsADownloadWithoutRoomForIt();
    void tellsARefusedActionButNotAFailureTheStateShows_data();
    void tellsARefusedActionButNotAFailureTheStateShows();
    void tellsThatThereIsNotEnoughSpaceBeforeDownloading_data();
    void tellsThatThereIsNotEnoughSpaceBeforeDownloading();
    void speaksTheClientsLanguageInEachState_data();
    void speaksTheClientsLanguageInEachState();
    void asksBeforeTheRestartInTheClientsLanguage_data();
    void asksBeforeTheRestartInTheClientsLanguage();
    void labelsTheProblemReportInTheClientsLanguage_data();
    void labelsTheProblemReportInTheClientsLanguage();
    void followsAChangeOfTheClientsLanguage();
    void runsTheDialogsInAWindow_data();
    void runsTheDialogsInAWindow();
    void aRestartRefusedForRoomReplacesTheQuestion();

private:
    std::unique_ptr<DesktopUpdaterController> makeController(const SignedFeed::Release &release,
                                                             const DesktopUpdateLocalization &texts = {});
    // A controller of the feed as published, once its start has ended.
    std::unique_ptr<DesktopUpdaterController> startController(const DesktopUpdateLocalization &texts);
    // Brings the controller into the named situation of
    // speaksTheClientsLanguageInEachState; false when it could not.
    bool reach(const QString &situation, std::unique_ptr<DesktopUpdaterController> &controller);
    void useLanguage(const QString &language);
    static QStringList labels(const UpdateDialogModel &model);
    QQuickItem *find(const QString &name) const;
    bool popupsSettled() const;
    bool click(const QString &name);
    void screenshot(const QString &step);
    // The dialogs' listener in a window of that size, on that controller.
    void openWindow(DesktopUpdaterController *controller, QSize size);

    std::unique_ptr<SignedFeed> m_feed;
    std::unique_ptr<QTemporaryDir> m_temp;
    std::unique_ptr<FakeNativeInstallerChannel> m_channel;
    std::unique_ptr<QQmlApplicationEngine> m_engine;
    QQuickWindow *m_window = nullptr;
    Moment m_now;
    ExternalUrlLauncher m_launcher;
    int m_step = 0;
    QString m_variant;
    // Mounts (a small tmpfs) are made in a mount namespace of this test's own, as root.
    bool m_privateMounts = false;
    QStringList m_mounts;
};

void TestUpdateDialog::initTestCase()
{
    m_privateMounts = ::getuid() == 0 && ::unshare(CLONE_NEWNS) == 0 &&
                      ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) == 0;
}

void TestUpdateDialog::init()
{
    m_feed = std::make_unique<SignedFeed>();
    m_temp = std::make_unique<QTemporaryDir>();
    m_channel = std::make_unique<FakeNativeInstallerChannel>();
    m_channel->handle(QStringLiteral("getCurrentVersionInfo"), [](const QVariant &) {
        return QVariantMap{{QStringLiteral("version"), QStringLiteral("1.5.0")},
                           {QStringLiteral("buildNumber"), QVariant()}};
    });
    m_channel->handle(QStringLiteral("installUpdate"), [](const QVariant &) { return QVariant(); });
    m_now = *Moment::parse(QStringLiteral("2025-02-01T00:00:00Z"));
    m_launcher = nullptr;
}

void TestUpdateDialog::useLanguage(const QString &language)
{
    QVERIFY_TASK(LocaleSettings::instance().setLocale(language == QLatin1String("es") ? AppLocale::es
                                                                                      : AppLocale::en));
}

QStringList TestUpdateDialog::labels(const UpdateDialogModel &model)
{
    QStringList list;
    for (const QVariant &action : model.actions())
        list << action.toMap().value(QStringLiteral("label")).toString();
    return list;
}

void TestUpdateDialog::cleanup()
{
    QVERIFY_TASK(LocaleSettings::instance().setLocale(AppLocale::en));
    UpdaterSlot::instance().setController(nullptr);
    m_engine.reset();
    m_window = nullptr;
    while (!m_mounts.isEmpty())
        ::umount2(QFile::encodeName(m_mounts.takeLast()).constData(), MNT_DETACH);
}

std::unique_ptr<DesktopUpdaterController>
TestUpdateDialog::makeController(const SignedFeed::Release &release, const DesktopUpdateLocalization &texts)
{
    m_feed->publish(release);
    return startController(texts);
}

std::unique_ptr<DesktopUpdaterController>
TestUpdateDialog::startController(const DesktopUpdateLocalization &texts)
{
    DesktopUpdaterController::Options options;
    options.releasePublicKeys = m_feed->key().entries();
    options.platform = std::make_shared<MethodChannelDesktopUpdater>(m_channel.get());
    options.clock = [this] { return m_now; };
    options.temporaryDirectory = m_temp->path();
    options.transportFactory = &SignedFeed::transport;
    options.externalUrlLauncher = m_launcher;
    options.newestReleaseIndexPath = m_temp->path() + QStringLiteral("/newest-release-index-stable.json");
    auto store =
        std::make_shared<JsonFileUpdateRecoveryStore>(m_temp->path() + QStringLiteral("/marker.json"));
    auto controller = std::make_unique<DesktopUpdaterController>(m_feed->indexUrl(), texts, store, options);
    await(controller->waitForStart());
    return controller;
}

void TestUpdateDialog::formatsSizesAndTemplates_data()
{
    QTest::addColumn<qint64>("bytes");
    QTest::addColumn<QString>("size");
    QTest::newRow("1.5 MiB") << qint64(1572864) << "1.50 MB";
    QTest::newRow("nothing") << qint64(0) << "0.00 KB";
    QTest::newRow("10 MiB") << qint64(10 * 1024 * 1024) << "10.00 MB";
    QTest::newRow("below a MiB") << qint64(512 * 1024) << "512.00 KB";
    QTest::newRow("23 MB") << qint64(23 * 1024 * 1024 + 512 * 1024) << "23.50 MB";
    QTest::newRow("a GiB and a half") << qint64(1536) * 1024 * 1024 << "1.50 GB";
    QTest::newRow("100 TB") << qint64(100) * 1000 * 1000 * 1000 * 1000 << "93132.26 GB";
}

void TestUpdateDialog::formatsSizesAndTemplates()
{
    QFETCH(qint64, bytes);
    QFETCH(QString, size);
    QCOMPARE(UpdateDialogTexts::formatSize(bytes), size);
    QCOMPARE(*UpdateDialogTexts::getLocalizedString(QStringLiteral("This will download {}."), {size}),
             QStringLiteral("This will download %1.").arg(size));
    QCOMPARE(*UpdateDialogTexts::getLocalizedString(QStringLiteral("{} {} is available"),
                                                    {QStringLiteral("{}"), QStringLiteral("2.0")}),
             QStringLiteral("{} 2.0 is available"));
    QVERIFY(!UpdateDialogTexts::getLocalizedString(std::nullopt, {size}));
}

void TestUpdateDialog::formatsTheEnforcementInstantInUtc()
{
    QCOMPARE(UpdateDialogTexts::formatDesktopUpdateDateTime(
                 *Moment::parse(QStringLiteral("2025-03-01T14:05:30Z"))),
             QStringLiteral("2025-03-01 14:05 UTC"));
    QCOMPARE(UpdateDialogTexts::formatDesktopUpdateDateTime(
                 *Moment::parse(QStringLiteral("2025-03-01T19:50:30+05:45"))),
             QStringLiteral("2025-03-01 14:05 UTC"));
}

void TestUpdateDialog::labelsTheDownload_data()
{
    QTest::addColumn<qint64>("received");
    QTest::addColumn<qint64>("total");
    QTest::addColumn<QString>("label");
    QTest::addColumn<double>("fraction");
    QTest::newRow("no total") << qint64(0) << qint64(0) << "0% (0.00 KB / 0.00 KB)" << 0.0;
    QTest::newRow("half") << qint64(5 * 1024 * 1024) << qint64(10 * 1024 * 1024) << "50% (5.00 MB / 10.00 MB)"
                          << 0.5;
    QTest::newRow("cut to a whole number")
        << qint64(999) << qint64(1000) << "99% (0.98 KB / 0.98 KB)" << 0.999;
}

void TestUpdateDialog::labelsTheDownload()
{
    QFETCH(qint64, received);
    QFETCH(qint64, total);
    QFETCH(QString, label);
    QFETCH(double, fraction);
    QCOMPARE(UpdateDialogModel::downloadLabel(received, total), label);
    QCOMPARE(UpdateDialogModel::downloadFraction(received, total), fraction);
}

void TestUpdateDialog::dismissesOnlyOptionalStates_data()
{
    QTest::addColumn<UpdateState>("state");
    QTest::addColumn<bool>("dismissible");
    QTest::newRow("optional available") << UpdateState::available(false, std::nullopt) << true;
    QTest::newRow("mandatory available") << UpdateState::available(true, std::nullopt) << false;
    QTest::newRow("mandatory ready") << UpdateState::readyToInstall(true) << false;
    QTest::newRow("blocked") << UpdateState::blockedBySupportPolicy() << false;
    QTest::newRow("enforced fresh install") << UpdateState::freshInstallRequired({}, true) << false;
    QTest::newRow("optional fresh install") << UpdateState::freshInstallRequired({}, false) << true;
    QTest::newRow("downloading") << UpdateState::downloading(1, 2) << true;
    QTest::newRow("installing") << UpdateState::installing() << true;
}

void TestUpdateDialog::dismissesOnlyOptionalStates()
{
    QFETCH(UpdateState, state);
    QFETCH(bool, dismissible);
    QCOMPARE(UpdateDialogModel::canDismissDialog(state), dismissible);
}

void TestUpdateDialog::measuresTheReportDialog_data()
{
    QTest::addColumn<int>("windowWidth");
    QTest::addColumn<int>("actionsWidth");
    QTest::addColumn<bool>("stacked");
    QTest::addColumn<int>("buttonWidth");
    QTest::newRow("300 wide") << 300 << 252 << true << 252;
    QTest::newRow("400 wide") << 400 << 292 << false << 140;
    QTest::newRow("unknown width") << 0 << 292 << false << 140;
    QTest::newRow("328 wide") << 328 << 280 << false << 134;
}

void TestUpdateDialog::measuresTheReportDialog()
{
    QFETCH(int, windowWidth);
    QFETCH(int, actionsWidth);
    QFETCH(bool, stacked);
    QFETCH(int, buttonWidth);
    QCOMPARE(UpdateReportLayout::actionsWidth(windowWidth), actionsWidth);
    QCOMPARE(UpdateReportLayout::stacked(actionsWidth), stacked);
    QCOMPARE(UpdateReportLayout::buttonWidth(actionsWidth), buttonWidth);
    QCOMPARE(UpdateReportLayout::detailsMaxHeight(500), 96);
    QCOMPARE(UpdateReportLayout::detailsMaxHeight(600), 240);
}

void TestUpdateDialog::describesEachState_data()
{
    QTest::addColumn<bool>("mandatory");
    QTest::addColumn<bool>("blocked");
    QTest::addColumn<bool>("freshInstall");
    QTest::addColumn<QStringList>("actions");
    QTest::addColumn<QString>("content");
    QTest::newRow("optional")
        << false << false << false << QStringList{"skip", "download"}
        << "Quorvane 2.0.0 is available\nNew version is ready to download, click the button "
           "below to start downloading. This will download 1.50 MB of data.";
    QTest::newRow("mandatory")
        << true << false << false << QStringList{"download"}
        << "Quorvane 2.0.0 is available\nNew version is ready to download, click the button "
           "below to start downloading. This will download 1.50 MB of data.";
    QTest::newRow("blocked") << false << true << false << QStringList{"download"}
                             << "This version is no longer supported. Please update to continue.";
    QTest::newRow("fresh install")
        << false << false << true << QStringList{"dismissFresh", "downloadLatest"}
        << "This version cannot safely install the update. Please download the latest version.";
}

void TestUpdateDialog::describesEachState()
{
    QFETCH(bool, mandatory);
    QFETCH(bool, blocked);
    QFETCH(bool, freshInstall);
    QFETCH(QStringList, actions);
    QFETCH(QString, content);
    m_feed->setArchive(QByteArray(1572864, 'z'));
    SignedFeed::Release release;
    release.mandatory = mandatory;
    if (blocked)
        release.supportPolicy =
            std::make_pair(QStringLiteral("2.0.0"), QStringLiteral("2025-01-01T00:00:00Z"));
    if (freshInstall)
        release.freshInstallUrl = QStringLiteral("https://quorvane.example/download");
    auto controller = makeController(release);
    UpdateDialogModel model;
    model.setController(controller.get());
    QStringList keys;
    for (const QVariant &action : model.actions())
        keys << action.toMap().value(QStringLiteral("key")).toString();
    QCOMPARE(keys, actions);
    QCOMPARE(model.title(), QStringLiteral("Update Available"));
    QCOMPARE(model.content(), content);
    QCOMPARE(model.canDismiss(), !mandatory && !blocked);
}

void TestUpdateDialog::namesTheSupportPolicy()
{
    SignedFeed::Release release;
    release.supportPolicy = std::make_pair(QStringLiteral("2.0.0"), QStringLiteral("2025-03-01T14:05:30Z"));
    auto controller = makeController(release);
    UpdateDialogModel model;
    model.setController(controller.get());
    QCOMPARE(model.content(), QStringLiteral("Please update to version 2.0.0 before 2025-03-01 14:05 UTC."));
}

void TestUpdateDialog::requestsTheDialogOnceAndNotWhenSkipped()
{
    auto controller = makeController({});
    UpdateDialogRequests requests;
    QSignalSpy opened(&requests, &UpdateDialogRequests::openRequested);
    requests.setControllerObject(controller.get());
    QVERIFY(requests.pending());
    QVERIFY(opened.wait());
    emit controller->changed();
    QCoreApplication::processEvents();
    QCOMPARE(opened.count(), 1);
    await(controller->makeSkipUpdate());
    requests.dialogClosed();
    QVERIFY(!requests.pending());
    emit controller->changed();
    QCoreApplication::processEvents();
    QCOMPARE(opened.count(), 1);
    QVERIFY(!requests.pending());
}

void TestUpdateDialog::buildsTheDialogOnlyOnceAsked()
{
    auto controller = makeController({});
    await(controller->makeSkipUpdate());
    UpdaterSlot::instance().setController(controller.get());
    m_engine = std::make_unique<QQmlApplicationEngine>();
    m_engine->addImportPath(QStringLiteral("qrc:/qt/qml"));
    m_engine->loadData(R"(
        import QtQuick
        import QtQuick.Controls
        import Quorvane.Updater
        ApplicationWindow {
            width: 1100; height: 800; visible: true
            UpdateDialogListener { anchors.fill: parent; controller: UpdaterSlot.controller }
        })");
    QVERIFY(!m_engine->rootObjects().isEmpty());
    m_window = qobject_cast<QQuickWindow *>(m_engine->rootObjects().first());
    QVERIFY(m_window);
    QVERIFY(QTest::qWaitForWindowExposed(m_window));
    QCoreApplication::processEvents();
    QVERIFY(!m_window->findChild<QObject *>(QStringLiteral("updateDialog")));
}

void TestUpdateDialog::tellsACopyThatCannotInstallItsWayOut_data()
{
    QTest::addColumn<QString>("language");
    QTest::addColumn<QString>("reason");
    QTest::addColumn<QString>("content");
    QTest::addColumn<QStringList>("actions");
    const QStringList fresh{QStringLiteral("dismissFresh"), QStringLiteral("downloadLatest")};
    QTest::newRow("system copy")
        << "en"
        << "ApplicationFolderNotWritable"
        << "This copy is installed in /usr/lib/quorvane, which your user cannot replace, so it "
           "cannot update itself. Download version 2.0.0 and install it in your home folder."
        << fresh;
    QTest::newRow("outside the home")
        << "en"
        << "OutsideHome"
        << "This copy is installed in /usr/lib/quorvane, outside your home folder " + QDir::homePath() +
               ", so it cannot update itself. Download version 2.0.0 and install it in your home folder."
        << fresh;
    QTest::newRow("parent not writable es")
        << "es"
        << "ParentFolderNotWritable"
        << "Esta copia está instalada en /usr/lib/quorvane, dentro de /usr/lib, que tu usuario no puede "
           "modificar, así que la versión nueva no se puede poner a su lado. Descarga la versión 2.0.0 e "
           "instálala en tu carpeta personal."
        << fresh;
    QTest::newRow("exchange unsupported")
        << "en"
        << "ExchangeUnsupported"
        << "This copy is installed in /usr/lib/quorvane, on a file system that cannot swap in a new version "
           "in one step, so it cannot update itself. Download version 2.0.0 and install it in your home "
           "folder."
        << fresh;
    QTest::newRow("exchange unsupported es")
        << "es"
        << "ExchangeUnsupported"
        << "Esta copia está instalada en /usr/lib/quorvane, en un sistema de archivos que no puede cambiarla "
           "por una versión nueva en un solo paso, así que no puede actualizarse sola. Descarga la versión "
           "2.0.0 e instálala en tu carpeta personal."
        << fresh;
    QTest::newRow("build tree")
        << "en"
        << "BuildTree"
        << "This copy runs from a build tree, so it cannot update itself. Download version "
           "2.0.0 and install it in your home folder."
        << fresh;
    QTest::newRow("helper missing")
        << "es"
        << "HelperUnavailable"
        << "Falta el asistente de actualización junto a esta copia, así que no puede "
           "actualizarse sola. Descarga la versión 2.0.0 e instálala de nuevo."
        << fresh;
    QTest::newRow("packaged")
        << "en"
        << "Packaged"
        << "This copy was installed by your system's package manager. Version 2.0.0 comes "
           "through it: update with your package manager."
        << QStringList{QStringLiteral("dismissFresh")};
    QTest::newRow("packaged es")
        << "es"
        << "Packaged"
        << "Esta copia la instaló el gestor de paquetes de tu sistema. La versión 2.0.0 llega "
           "a través de él: actualiza con tu gestor de paquetes."
        << QStringList{QStringLiteral("dismissFresh")};
}

void TestUpdateDialog::tellsACopyThatCannotInstallItsWayOut()
{
    QFETCH(QString, language);
    QFETCH(QString, reason);
    QFETCH(QString, content);
    QFETCH(QStringList, actions);
    QVERIFY_TASK(LocaleSettings::instance().setLocale(language == QLatin1String("es") ? AppLocale::es
                                                                                      : AppLocale::en));
    m_channel->handle(QStringLiteral("getInstallCapability"), [reason](const QVariant &) {
        return QVariantMap{{QStringLiteral("canInstall"), false},
                           {QStringLiteral("reason"), reason},
                           {QStringLiteral("applicationDirectory"), QStringLiteral("/usr/lib/quorvane")}};
    });
    auto controller = makeController({}, translatedUpdateTexts());
    UpdateDialogModel model;
    model.setController(controller.get());
    QCOMPARE(model.content(), content);
    QStringList keys;
    for (const QVariant &action : model.actions())
        keys << action.toMap().value(QStringLiteral("key")).toString();
    QCOMPARE(keys, actions);
    QVERIFY(UpdateDialogModel::shouldShowDialog(*controller));
}

void TestUpdateDialog::tellsARollbackOnceBeforeTheOffer_data()
{
    QTest::addColumn<QString>("language");
    QTest::addColumn<QString>("cause");
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("content");
    // Whether the build stays held back from the offer once the notice is closed.
    QTest::addColumn<bool>("heldBack");
    // The transaction's state: rolled back (6), or cancelled (4) before anything was replaced.
    QTest::addColumn<int>("transactionState");
    QTest::newRow("en, no cause named")
        << "en" << QString() << "Update not installed"
        << "Version 2.0.0 could not be installed, so the previous version was kept. You can try the update "
           "again later."
        << false << 6;
    QTest::newRow("es, no cause named")
        << "es" << QString() << "Actualización no instalada"
        << "No se pudo instalar la versión 2.0.0, así que se mantuvo la versión anterior. Puedes volver a "
           "intentar la actualización más tarde."
        << false << 6;
    QTest::newRow("en, did not start")
        << "en"
        << "didNotStart"
        << "Update not installed"
        << "Version 2.0.0 did not start on this computer, so the previous version was kept. It will not be "
           "offered again; a newer version will be."
        << true << 6;
    QTest::newRow("es, did not start") << "es"
                                       << "didNotStart"
                                       << "Actualización no instalada"
                                       << "La versión 2.0.0 no se inició en este equipo, así que se mantuvo "
                                          "la versión anterior. No se volverá "
                                          "a ofrecer; una versión más nueva sí."
                                       << true << 6;
    QTest::newRow("en, disk full")
        << "en"
        << "diskFull"
        << "Update not installed"
        << "Version 2.0.0 could not be installed because the disk is full, so the previous version was kept. "
           "Free some disk space and try again."
        << true << 6;
    QTest::newRow("es, exchange refused")
        << "es"
        << "exchangeRefused"
        << "Actualización no instalada"
        << "No se pudo instalar la versión 2.0.0: el sistema de archivos de la carpeta de la aplicación no "
           "permite reemplazarla de forma segura, así que se mantuvo la versión anterior. No se volverá a "
           "ofrecer."
        << true << 6;
    QTest::newRow("en, interrupted")
        << "en"
        << "interrupted"
        << "Update not installed"
        << "The installation of version 2.0.0 was interrupted before the new version had started, so the "
           "previous version was kept. You can install it again."
        << false << 6;
    QTest::newRow("en, files changed")
        << "en"
        << "filesChanged"
        << "Update not installed"
        << "The files of version 2.0.0 changed before it had started, so the previous version was put back. "
           "You can install it again."
        << false << 6;
    QTest::newRow("es, stage changed")
        << "es"
        << "stageRejected"
        << "Actualización no instalada"
        << "La descarga de la versión 2.0.0 cambió antes de poder instalarse, así que se mantuvo la versión "
           "anterior. Puedes volver a descargarla."
        << false << 6;
    QTest::newRow("en, the application did not end")
        << "en"
        << "applicationDidNotEnd"
        << "Update not installed"
        << "Version 2.0.0 was not installed: the application did not close when the update asked it to, so "
           "nothing was changed. You can install it again."
        << false << 4;
    QTest::newRow("es, the application did not end") << "es"
                                                     << "applicationDidNotEnd"
                                                     << "Actualización no instalada"
                                                     << "No se instaló la versión 2.0.0: la aplicación no se "
                                                        "cerró cuando la actualización se lo pidió, así "
                                                        "que no se cambió nada. Puedes volver a instalarla."
                                                     << false << 4;
    QTest::newRow("en, started again")
        << "en"
        << "startedAgain"
        << "Update not installed"
        << "Version 2.0.0 was not installed: the application was started again before the update could "
           "replace it, so nothing was changed. You can install it again."
        << false << 4;
    QTest::newRow("es, started again")
        << "es"
        << "startedAgain"
        << "Actualización no instalada"
        << "No se instaló la versión 2.0.0: la aplicación se volvió a iniciar antes de que la actualización "
           "pudiera reemplazarla, así que no se cambió nada. Puedes volver a instalarla."
        << false << 4;
}

// The notice says the cause in the client's language. Closed, it gives way
// to the offer, unless the build is held back; "Try again" offers it anyway.
void TestUpdateDialog::tellsARollbackOnceBeforeTheOffer()
{
    QFETCH(QString, language);
    QFETCH(QString, cause);
    QFETCH(QString, title);
    QFETCH(QString, content);
    QFETCH(bool, heldBack);
    QFETCH(int, transactionState);
    useLanguage(language);
    JsonFileUpdateRecoveryStore store(m_temp->path() + QStringLiteral("/marker.json"));
    await(store.writePendingInstall(UpdateInstallRecoveryMarker::pendingV3(
        QStringLiteral("1.5.0"), m_now, std::nullopt, QStringLiteral("com.quorvane.app"),
        QString(64, QLatin1Char('a')), m_temp->path() + QStringLiteral("/desktop_updater_stage_gone"),
        QStringLiteral("0b1d2c3e-4f5a-4b6c-8d7e-9f0a1b2c3d4e"), 20, QStringLiteral("2.0.0"))));
    m_channel->handle(
        QStringLiteral("queryInstallTransaction"), [cause, transactionState](const QVariant &arguments) {
            QVariantMap answer{
                {QStringLiteral("transactionId"), arguments.toMap().value(QStringLiteral("transactionId"))},
                {QStringLiteral("state"), transactionState},
                {QStringLiteral("resultCode"), transactionState == 4 ? 2 : 8},
                {QStringLiteral("detail"), QStringLiteral("The new version did not start.")}};
            if (!cause.isEmpty())
                answer.insert(QStringLiteral("failureCause"), cause);
            return answer;
        });
    auto controller = makeController({}, translatedUpdateTexts());
    QCOMPARE(controller->state().kind, heldBack ? Kind::idle : Kind::available);
    UpdateDialogModel model;
    model.setController(controller.get());
    QCOMPARE(model.title(), title);
    QCOMPARE(model.content(), content);
    QStringList keys;
    for (const QVariant &action : model.actions())
        keys << action.toMap().value(QStringLiteral("key")).toString();
    QCOMPARE(keys, (QStringList{QStringLiteral("installAgain"), QStringLiteral("viewReport"),
                                QStringLiteral("close")}));
    QCOMPARE(model.actions().first().toMap().value(QStringLiteral("label")).toString(),
             translatedUpdateTexts().installAgainText.value());
    QVERIFY(model.canDismiss());
    QVERIFY(model.problemReportText().contains(QStringLiteral("The new version did not start.")));

    UpdateDialogRequests requests;
    QSignalSpy opened(&requests, &UpdateDialogRequests::openRequested);
    requests.setControllerObject(controller.get());
    QVERIFY(opened.wait());
    requests.dialogClosed();
    QVERIFY(!controller->rollbackNotice());
    QCOMPARE(UpdateDialogModel::shouldShowDialog(*controller), !heldBack);
    if (heldBack)
        model.trigger(QStringLiteral("installAgain"));
    // The offer opens the dialog next.
    QVERIFY(opened.wait());
    QCOMPARE(opened.count(), 2);
    QCOMPARE(model.title(), translatedUpdateTexts().updateAvailableText.value());
    QCOMPARE(model.actions().last().toMap().value(QStringLiteral("key")).toString(),
             QStringLiteral("download"));
}

void TestUpdateDialog::tellsWhereAFailedRollbackLeftBothVersions_data()
{
    QTest::addColumn<QString>("language");
    QTest::addColumn<QString>("content");
    QTest::newRow("en") << "en"
                        << "Version 2.0.0 could not be taken back out: the previous version is now in "
                           "/home/ana/.local/opt/quorvane.previous-0b1d and version 2.0.0 is still in "
                           "/home/ana/.local/opt/quorvane. Close the application, move the previous version "
                           "back to that folder by hand (or install the application again), then start it.";
    QTest::newRow("es") << "es"
                        << "No se pudo retirar la versión 2.0.0: la versión anterior está ahora en "
                           "/home/ana/.local/opt/quorvane.previous-0b1d y la versión 2.0.0 sigue en "
                           "/home/ana/.local/opt/quorvane. Cierra la aplicación, vuelve a mover a mano la "
                           "versión anterior a esa carpeta (o instala de nuevo la aplicación) y después "
                           "iníciala.";
}

// The native side could not put the previous version back: the start fails
// as before, keeping its marker, and the notice names both folders instead
// of offering the build again.
void TestUpdateDialog::tellsWhereAFailedRollbackLeftBothVersions()
{
    QFETCH(QString, language);
    QFETCH(QString, content);
    QVERIFY_TASK(LocaleSettings::instance().setLocale(language == QLatin1String("es") ? AppLocale::es
                                                                                      : AppLocale::en));
    JsonFileUpdateRecoveryStore store(m_temp->path() + QStringLiteral("/marker.json"));
    await(store.writePendingInstall(UpdateInstallRecoveryMarker::pendingV3(
        QStringLiteral("1.5.0"), m_now, std::nullopt, QStringLiteral("com.quorvane.app"),
        QString(64, QLatin1Char('a')), m_temp->path() + QStringLiteral("/desktop_updater_stage_gone"),
        QStringLiteral("0b1d2c3e-4f5a-4b6c-8d7e-9f0a1b2c3d4e"), 20, QStringLiteral("2.0.0"))));
    m_channel->handle(QStringLiteral("queryInstallTransaction"), [](const QVariant &arguments) {
        return QVariantMap{
            {QStringLiteral("transactionId"), arguments.toMap().value(QStringLiteral("transactionId"))},
            {QStringLiteral("state"), 7},
            {QStringLiteral("resultCode"), 8},
            {QStringLiteral("failureCause"), QStringLiteral("didNotStart")},
            {QStringLiteral("detail"), QStringLiteral("Cannot exchange (Device or resource busy).")},
            {QStringLiteral("applicationDirectory"), QStringLiteral("/home/ana/.local/opt/quorvane")},
            {QStringLiteral("previousDirectory"),
             QStringLiteral("/home/ana/.local/opt/quorvane.previous-0b1d")}};
    });
    auto controller = makeController({}, translatedUpdateTexts());
    QCOMPARE(controller->state().kind, Kind::failed);
    QVERIFY(QFile::exists(m_temp->path() + QStringLiteral("/marker.json")));
    UpdateDialogModel model;
    model.setController(controller.get());
    QVERIFY(UpdateDialogModel::shouldShowDialog(*controller));
    QCOMPARE(model.title(), translatedUpdateTexts().rolledBackTitle.value());
    QCOMPARE(model.content(), content);
    QStringList keys;
    for (const QVariant &action : model.actions())
        keys << action.toMap().value(QStringLiteral("key")).toString();
    QCOMPARE(keys, (QStringList{QStringLiteral("viewReport"), QStringLiteral("close")}));
    QVERIFY(model.problemReportText().contains(QStringLiteral("Cannot exchange (Device or resource busy).")));
}

// Once the check has found the release, the temporary folder becomes a
// one-page tmpfs: the archive fits, what it unpacks to does not, and the
// failure says how much is needed where.
void TestUpdateDialog::tellsADownloadWithoutRoomForIt()
{
    if (!m_privateMounts)
        QSKIP("needs a mount namespace of its own (root)");
    QVERIFY_TASK(LocaleSettings::instance().setLocale(AppLocale::es));
    auto controller = makeController({}, translatedUpdateTexts());
    QCOMPARE(::mount("tmpfs", QFile::encodeName(m_temp->path()).constData(), "tmpfs", 0, "size=4k"), 0);
    m_mounts << m_temp->path();
    UpdateDialogModel model;
    model.setController(controller.get());
    model.trigger(QStringLiteral("download"));
    QTRY_VERIFY(model.failed());
    QCOMPARE(model.content(),
             QStringLiteral("No hay espacio suficiente para instalar la versión 2.0.0: necesita 48.86 KB de "
                            "espacio libre en %1, pero solo hay 0.00 KB libres. Libera espacio en el disco e "
                            "inténtalo de nuevo.")
                 .arg(m_temp->path()));
}

void TestUpdateDialog::tellsARefusedActionButNotAFailureTheStateShows_data()
{
    QTest::addColumn<QString>("language");
    QTest::addColumn<QString>("refusal");
    QTest::addColumn<QString>("download");
    QTest::newRow("en") << "en"
                        << "This cannot be done at this point of the update."
                        << "The download page could not be opened. Open https://quorvane.example/download in "
                           "your web browser.";
    QTest::newRow("es")
        << "es"
        << "Esto no se puede hacer en este punto de la actualización."
        << "No se pudo abrir la página de descarga. Abre https://quorvane.example/download en tu "
           "navegador.";
}

// The refusal reads in the client's language; the updater's own English
// reason goes to the log only.
void TestUpdateDialog::tellsARefusedActionButNotAFailureTheStateShows()
{
    QFETCH(QString, language);
    QFETCH(QString, refusal);
    QFETCH(QString, download);
    useLanguage(language);
    auto controller = makeController({}, translatedUpdateTexts());
    UpdateDialogModel model;
    model.setController(controller.get());
    QSignalSpy refused(&model, &UpdateDialogModel::actionRefused);

    model.confirmRestart();
    QTRY_COMPARE(refused.count(), 1);
    QCOMPARE(refused.first().first().toString(), refusal);
    QCOMPARE(model.stateName(), QStringLiteral("UpdateAvailable"));

    m_feed->server().serve(QStringLiteral("/artifact.zip"), QByteArray("not the published archive"));
    model.trigger(QStringLiteral("download"));
    QTRY_VERIFY(model.failed());
    QCoreApplication::processEvents();
    QCOMPARE(refused.count(), 1);

    // The desktop's opener fails on the fresh-install download.
    m_launcher = [](QUrl) -> QCoro::Task<> { throw UpdateStateError(QStringLiteral("xdg-open failed.")); };
    SignedFeed::Release fresh;
    fresh.freshInstallUrl = QStringLiteral("https://quorvane.example/download");
    auto freshController = makeController(fresh, translatedUpdateTexts());
    model.setController(freshController.get());
    model.trigger(QStringLiteral("downloadLatest"));
    QTRY_COMPARE(refused.count(), 2);
    QCOMPARE(refused.last().first().toString(), download);
}

void TestUpdateDialog::asksBeforeTheRestartInTheClientsLanguage_data()
{
    QTest::addColumn<QString>("language");
    QTest::addColumn<bool>("mandatory");
    QTest::addColumn<QStringList>("texts");
    QTest::newRow("en") << "en" << false
                        << QStringList{"Restart required",
                                       "A restart is required to complete the installation.\nUnsaved changes "
                                       "will be lost. Restart now?",
                                       "Not now", "Restart"};
    QTest::newRow("en, mandatory") << "en" << true
                                   << QStringList{
                                          "Restart required",
                                          "A restart is required to complete the installation.\nUnsaved "
                                          "changes will be lost. Restart now?",
                                          "Save first", "Restart"};
    QTest::newRow("es") << "es" << false
                        << QStringList{"Reinicio requerido",
                                       "Se requiere reiniciar para completar la instalación.\nLos cambios no "
                                       "guardados se perderán. ¿Reiniciar ahora?",
                                       "Ahora no", "Reiniciar"};
    QTest::newRow("es, mandatory") << "es" << true
                                   << QStringList{"Reinicio requerido",
                                                  "Se requiere reiniciar para completar la instalación.\nLos "
                                                  "cambios no guardados se perderán. ¿Reiniciar ahora?",
                                                  "Guardar primero", "Reiniciar"};
}

void TestUpdateDialog::asksBeforeTheRestartInTheClientsLanguage()
{
    QFETCH(QString, language);
    QFETCH(bool, mandatory);
    QFETCH(QStringList, texts);
    useLanguage(language);
    SignedFeed::Release release;
    release.mandatory = mandatory;
    auto controller = makeController(release, translatedUpdateTexts());
    UpdateDialogModel model;
    model.setController(controller.get());
    model.trigger(QStringLiteral("download"));
    QTRY_COMPARE(controller->state().kind, Kind::readyToInstall);
    const QVariantMap warning = model.restartWarning();
    QCOMPARE(warning.value(QStringLiteral("mandatory")).toBool(), mandatory);
    QCOMPARE((QStringList{warning.value(QStringLiteral("title")).toString(),
                          warning.value(QStringLiteral("content")).toString(),
                          warning.value(QStringLiteral("cancel")).toString(),
                          warning.value(QStringLiteral("confirm")).toString()}),
             texts);
}

void TestUpdateDialog::labelsTheProblemReportInTheClientsLanguage_data()
{
    QTest::addColumn<QString>("language");
    QTest::addColumn<QVariantMap>("texts");
    QTest::newRow("en") << "en"
                        << QVariantMap{{"title", "Update failed"},
                                       {"intro",
                                        "The update could not be completed. You can try again, copy a "
                                        "redacted local report, or send it through an app-owned "
                                        "reporting flow."},
                                       {"details", "Technical details"},
                                       {"copy", "Copy report"},
                                       {"copied", "Report copied"},
                                       {"retry", "Try again"},
                                       {"close", "Close"}};
    QTest::newRow("es") << "es"
                        << QVariantMap{{"title", "No se pudo actualizar"},
                                       {"intro",
                                        "No se pudo completar la actualización. Puedes volver a "
                                        "intentarlo, copiar un informe local sin datos sensibles (en "
                                        "inglés) o enviarlo a través de un canal de informes de la "
                                        "aplicación."},
                                       {"details", "Detalles técnicos"},
                                       {"copy", "Copiar informe"},
                                       {"copied", "Informe copiado"},
                                       {"retry", "Reintentar"},
                                       {"close", "Cerrar"}};
}

// The report dialog speaks the client's language; the report itself stays
// English, for support.
void TestUpdateDialog::labelsTheProblemReportInTheClientsLanguage()
{
    QFETCH(QString, language);
    QFETCH(QVariantMap, texts);
    useLanguage(language);
    m_feed->publish({});
    m_feed->server().serve(QStringLiteral("/app-release"), QByteArray("not json"));
    auto controller = startController(translatedUpdateTexts());
    UpdateDialogModel model;
    model.setController(controller.get());
    QVERIFY(model.failed());
    QCOMPARE(model.reportTexts(), texts);
    QVERIFY(model.problemReportText().startsWith(QStringLiteral("Update Problem Report")));
    QVERIFY(model.problemReportText().contains(QStringLiteral("Update check failed.")));
}

// A change of language reaches the controller in the slot: the dialog open
// at that moment reads the new language at once.
void TestUpdateDialog::followsAChangeOfTheClientsLanguage()
{
    useLanguage(QStringLiteral("en"));
    auto controller = makeController({}, translatedUpdateTexts());
    UpdaterSlot::instance().setController(controller.get());
    UpdateDialogModel model;
    model.setController(controller.get());
    QSignalSpy changed(&model, &UpdateDialogModel::changed);
    QCOMPARE(model.title(), QStringLiteral("Update Available"));
    useLanguage(QStringLiteral("es"));
    QVERIFY(!changed.isEmpty());
    QCOMPARE(model.title(), QStringLiteral("Actualización disponible"));
    QCOMPARE(labels(model),
             (QStringList{QStringLiteral("Omitir esta versión"), QStringLiteral("Descargar")}));
}

namespace {

// One situation of the dialogs in English and in Spanish: title, content and
// the labels of the actions.
struct Spoken {
    QString title;
    QString content;
    QStringList labels;
};

void addBoth(const char *situation, const Spoken &english, const Spoken &spanish)
{
    QTest::newRow(qPrintable(QStringLiteral("en, ") + QLatin1String(situation)))
        << "en" << situation << english.title << english.content << english.labels;
    QTest::newRow(qPrintable(QStringLiteral("es, ") + QLatin1String(situation)))
        << "es" << situation << spanish.title << spanish.content << spanish.labels;
}

} // namespace

void TestUpdateDialog::speaksTheClientsLanguageInEachState_data()
{
    QTest::addColumn<QString>("language");
    QTest::addColumn<QString>("situation");
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("content");
    QTest::addColumn<QStringList>("labels");
    const QString available = QStringLiteral("Update Available");
    const QString disponible = QStringLiteral("Actualización disponible");
    const QStringList offer{QStringLiteral("Skip this version"), QStringLiteral("Download")};
    const QStringList oferta{QStringLiteral("Omitir esta versión"), QStringLiteral("Descargar")};
    const QString failed = QStringLiteral("Update failed");
    const QString fallo = QStringLiteral("No se pudo actualizar");
    const QStringList failure{QStringLiteral("Check again"), QStringLiteral("View report"),
                              QStringLiteral("Close")};
    const QStringList fallido{QStringLiteral("Buscar de nuevo"), QStringLiteral("Ver informe"),
                              QStringLiteral("Cerrar")};
    addBoth("offer",
            {available,
             "Quorvane 2.0.0 is available\nA new version is ready to download. This will download 1.50 MB of "
             "data.",
             offer},
            {disponible,
             "Quorvane 2.0.0 está disponible\nUna nueva versión está lista para descargar. Esto descargará "
             "1.50 MB de datos.",
             oferta});
    addBoth("support policy",
            {available, "Please update to version 2.0.0 before 2025-03-01 14:05 UTC.", offer},
            {disponible, "Actualiza a la versión 2.0.0 antes del 2025-03-01 14:05 UTC.", oferta});
    addBoth("blocked",
            {available, "This version is no longer supported. Please update to continue.", {"Download"}},
            {disponible, "Esta versión ya no tiene soporte. Actualiza para continuar.", {"Descargar"}});
    addBoth("fresh install",
            {available,
             "This version cannot safely install the update. Please download the latest version.",
             {"Not now", "Download latest"}},
            {disponible,
             "Esta versión no puede instalar la actualización de forma segura. Descarga la última versión.",
             {"Ahora no", "Descargar la última"}});
    // The staged archive is a small one that unpacks.
    addBoth("ready",
            {available,
             "Quorvane 2.0.0 is available\nA new version is ready to download. This will download 0.52 KB of "
             "data.",
             {"Restart to update"}},
            {disponible,
             "Quorvane 2.0.0 está disponible\nUna nueva versión está lista para descargar. Esto descargará "
             "0.52 KB de datos.",
             {"Reiniciar para actualizar"}});
    addBoth("server unreachable",
            {failed,
             "The update server could not be reached or did not answer. Check your connection and try "
             "again.",
             failure},
            {fallo,
             "No se pudo contactar con el servidor de actualizaciones o no respondió. Comprueba tu "
             "conexión e inténtalo de nuevo.",
             fallido});
    const Spoken refusedIndex{
        failed,
        "The release information from the update server was refused: it is not signed as "
        "it should be, cannot be read, or is older than what this copy has already seen. "
        "Nothing was downloaded. Try again later.",
        failure};
    const Spoken indiceRechazado{
        fallo,
        "Se rechazó la información de versiones del servidor de actualizaciones: no está "
        "firmada como debe, no se puede leer o es más antigua que la que esta copia ya "
        "ha visto. No se descargó nada. Vuelve a intentarlo más tarde.",
        fallido};
    addBoth("unreadable index", refusedIndex, indiceRechazado);
    addBoth("old index", refusedIndex, indiceRechazado);
    addBoth("download mismatch",
            {failed,
             "The download of version 2.0.0 could not be completed or did not match the published "
             "release, so it was discarded. Try again later.",
             failure},
            {fallo,
             "La descarga de la versión 2.0.0 no se pudo completar o no coincidía con la versión "
             "publicada, así que se descartó. Vuelve a intentarlo más tarde.",
             fallido});
    // An archive that matches its digest but holds a path outside its folder.
    addBoth("unsafe path",
            {failed,
             "The download of version 2.0.0 matched the published release, but it holds a file whose path "
             "lies outside its folder, so it was discarded and nothing was installed.",
             failure},
            {fallo,
             "La descarga de la versión 2.0.0 coincidía con la versión publicada, pero contiene un archivo "
             "cuya ruta queda fuera de su carpeta, así que se descartó y no se instaló nada.",
             fallido});
    addBoth("nothing named", {failed, "Please try again later.", failure},
            {fallo, "Vuelve a intentarlo más tarde.", fallido});
    addBoth("stage changed",
            {failed,
             "The download of version 2.0.0 changed or was removed before it could be installed, so "
             "nothing was installed. Check again to download it once more.",
             failure},
            {fallo,
             "La descarga de la versión 2.0.0 cambió o se eliminó antes de poder instalarse, así que no "
             "se instaló nada. Busca de nuevo para volver a descargarla.",
             fallido});
    addBoth("exchange refused at the hand-off",
            {failed,
             "This copy is installed in /home/ana/.local/opt/quorvane, on a file system that cannot swap "
             "in a new version in one step, so it cannot update itself. Download version 2.0.0 and "
             "install it in your home folder.",
             failure},
            {fallo,
             "Esta copia está instalada en /home/ana/.local/opt/quorvane, en un sistema de archivos que "
             "no puede cambiarla por una versión nueva en un solo paso, así que no puede actualizarse "
             "sola. Descarga la versión 2.0.0 e instálala en tu carpeta personal.",
             fallido});
    addBoth(
        "approval required",
        {"Administrator approval required",
         "Allow this app to run in the background in System Settings > General > Login Items & Extensions, "
         "then try the update again.",
         {"Open settings", "Try again", "View report", "Close"}},
        {"Se requiere la aprobación del administrador",
         "Permite que esta aplicación se ejecute en segundo plano en Ajustes del Sistema > General > Ítems "
         "de inicio y extensiones, y vuelve a intentar la actualización.",
         {"Abrir ajustes", "Reintentar", "Ver informe", "Cerrar"}});
}

// Every state of the dialog reads in the client's language, from the
// translation tables: no English text is left under Spanish.
void TestUpdateDialog::speaksTheClientsLanguageInEachState()
{
    QFETCH(QString, language);
    QFETCH(QString, situation);
    QFETCH(QString, title);
    QFETCH(QString, content);
    QFETCH(QStringList, labels);
    useLanguage(language);
    std::unique_ptr<DesktopUpdaterController> controller;
    QVERIFY(reach(situation, controller));
    UpdateDialogModel model;
    model.setController(controller.get());
    QCOMPARE(model.title(), title);
    QCOMPARE(model.content(), content);
    QCOMPARE(TestUpdateDialog::labels(model), labels);
}

void TestUpdateDialog::tellsThatThereIsNotEnoughSpaceBeforeDownloading_data()
{
    QTest::addColumn<QString>("language");
    QTest::addColumn<QString>("opening");
    QTest::newRow("en") << "en"
                        << "Not enough space to install version 2.0.0: it needs ";
    QTest::newRow("es") << "es"
                        << "No hay espacio suficiente para instalar la versión 2.0.0: necesita ";
}

// A release that unpacks to more than any disk holds: the failure says so,
// naming the temporary folder, before a byte of it is downloaded.
void TestUpdateDialog::tellsThatThereIsNotEnoughSpaceBeforeDownloading()
{
    QFETCH(QString, language);
    QFETCH(QString, opening);
    useLanguage(language);
    m_feed->setArchive(QByteArray(1572864, 'z'));
    m_feed->setUnpackedLength(qint64(1) << 60);
    m_feed->publish({});
    std::unique_ptr<DesktopUpdaterController> controller = startController(translatedUpdateTexts());
    UpdateDialogModel model;
    model.setController(controller.get());
    model.trigger(QStringLiteral("download"));
    QTRY_COMPARE_WITH_TIMEOUT(controller->state().kind, Kind::failed, 10000);
    QVERIFY2(model.content().startsWith(opening), qPrintable(model.content()));
    QVERIFY2(model.content().contains(m_temp->path()), qPrintable(model.content()));
    QCOMPARE(m_feed->server().requestCount(QStringLiteral("/artifact.zip")), 0);
}

bool TestUpdateDialog::reach(const QString &situation, std::unique_ptr<DesktopUpdaterController> &controller)
{
    const auto refuseTheHandOff = [this](const QString &code) {
        m_channel->handle(QStringLiteral("getInstallCapability"), [](const QVariant &) {
            return QVariantMap{
                {QStringLiteral("canInstall"), true},
                {QStringLiteral("applicationDirectory"), QStringLiteral("/home/ana/.local/opt/quorvane")}};
        });
        m_channel->handle(QStringLiteral("installUpdate"), [code](const QVariant &) -> QVariant {
            throw NativePlatformError(code, QStringLiteral("Refused by the native side."));
        });
    };
    const auto download = [&controller] {
        UpdateDialogModel model;
        model.setController(controller.get());
        model.trigger(QStringLiteral("download"));
        return QTest::qWaitFor([&] { return !controller->downloadRunning(); }, 10000);
    };
    const auto restart = [&controller] {
        try {
            await(controller->restartApp());
        } catch (...) {
        }
        return controller->state().kind == Kind::failed;
    };
    // What is staged must unpack; what is only offered is 1.5 MiB.
    const bool staged = situation == QLatin1String("ready") || situation == QLatin1String("nothing named") ||
                        situation == QLatin1String("stage changed") ||
                        situation.startsWith(QLatin1String("exchange")) ||
                        situation.startsWith(QLatin1String("approval"));
    if (!staged)
        m_feed->setArchive(QByteArray(1572864, 'z'));
    if (situation == QLatin1String("unsafe path")) {
        ZipBuilder slip;
        slip.add("../escape", "x");
        m_feed->setArchive(slip.build());
    }
    SignedFeed::Release release;
    if (situation == QLatin1String("support policy"))
        release.supportPolicy =
            std::make_pair(QStringLiteral("2.0.0"), QStringLiteral("2025-03-01T14:05:30Z"));
    if (situation == QLatin1String("blocked"))
        release.supportPolicy =
            std::make_pair(QStringLiteral("2.0.0"), QStringLiteral("2025-01-01T00:00:00Z"));
    if (situation == QLatin1String("fresh install"))
        release.freshInstallUrl = QStringLiteral("https://quorvane.example/download");
    if (situation == QLatin1String("old index")) {
        QFile newest(m_temp->path() + QStringLiteral("/newest-release-index-stable.json"));
        if (!newest.open(QIODevice::WriteOnly) ||
            newest.write(R"({"generatedAt":"2030-01-01T00:00:00Z"})") < 0)
            return false;
    }
    if (situation == QLatin1String("exchange refused at the hand-off"))
        refuseTheHandOff(QStringLiteral("ExchangeUnsupported"));
    if (situation == QLatin1String("approval required"))
        refuseTheHandOff(QStringLiteral("PrivilegedHelperApprovalRequired"));
    m_feed->publish(release);
    if (situation == QLatin1String("server unreachable"))
        m_feed->server().serve(QStringLiteral("/app-release"), {TestFeedServer::Response{404, "gone"}});
    if (situation == QLatin1String("unreadable index"))
        m_feed->server().serve(QStringLiteral("/app-release"), QByteArray("not json"));
    controller = startController(translatedUpdateTexts());
    if (situation == QLatin1String("download mismatch")) {
        m_feed->server().serve(QStringLiteral("/artifact.zip"), QByteArray(1572864, 'y'));
        return download() && controller->state().kind == Kind::failed;
    }
    if (situation == QLatin1String("unsafe path"))
        return download() && controller->state().kind == Kind::failed;
    if (situation == QLatin1String("ready"))
        return download() && controller->state().kind == Kind::readyToInstall;
    if (situation == QLatin1String("nothing named"))
        // The check's result stages once: a second download is refused.
        return download() && download() && controller->state().kind == Kind::failed;
    if (situation == QLatin1String("stage changed"))
        return download() && QFile::remove(*controller->stagingPath() + QStringLiteral("/quorvane")) &&
               restart();
    if (situation.startsWith(QLatin1String("exchange")) || situation.startsWith(QLatin1String("approval")))
        return download() && restart();
    return true;
}

// A shown item with that name, looked for through the visual tree: the items a
// Repeater makes (the dialogs' action buttons) have no object parent, so
// QObject::findChild never reaches them.
QQuickItem *TestUpdateDialog::find(const QString &name) const
{
    const auto shownNamed = [this, &name]() -> QQuickItem * {
        QList<QQuickItem *> pending{m_window->contentItem()->parentItem()
                                        ? m_window->contentItem()->parentItem()
                                        : m_window->contentItem()};
        while (!pending.isEmpty()) {
            QQuickItem *item = pending.takeLast();
            if (!item->isVisible())
                continue;
            if (item->objectName() == name && item->width() > 0)
                return item;
            pending.append(item->childItems());
        }
        return nullptr;
    };
    QQuickItem *item = nullptr;
    return QTest::qWaitFor([&] { return (item = shownNamed()) != nullptr; }, 10000) ? item : nullptr;
}

// A popup that is still shown while it is not open is in its closing (or
// opening) transition; a modal one then takes the clicks meant for the items
// beneath it, so a click waits until every popup has settled.
bool TestUpdateDialog::popupsSettled() const
{
    const QList<QObject *> objects = m_window->findChildren<QObject *>();
    return std::none_of(objects.cbegin(), objects.cend(), [](const QObject *object) {
        return object->inherits("QQuickPopup") && object->property("visible") != object->property("opened");
    });
}

bool TestUpdateDialog::click(const QString &name)
{
    QQuickItem *item = find(name);
    if (!item || !item->isEnabled() || !QTest::qWaitFor([this] { return popupsSettled(); }, 10000))
        return false;
    QTest::mouseClick(m_window, Qt::LeftButton, {},
                      item->mapToScene(QPointF(item->width() / 2, item->height() / 2)).toPoint());
    return true;
}

void TestUpdateDialog::screenshot(const QString &step)
{
    const QString folder = qEnvironmentVariable("QUORVANE_SCREENSHOTS");
    if (folder.isEmpty())
        return;
    QDir().mkpath(folder + QStringLiteral("/update-dialogs"));
    // The popups' open transitions end before the frame is taken.
    if (!QTest::qWaitFor([this] { return popupsSettled(); }, 10000))
        qWarning("the popups were still moving when the %s screenshot was taken", qPrintable(step));
    m_window->grabWindow().save(QStringLiteral("%1/update-dialogs/%2-%3-%4.png")
                                    .arg(folder)
                                    .arg(++m_step, 2, 10, QLatin1Char('0'))
                                    .arg(step, m_variant));
}

void TestUpdateDialog::runsTheDialogsInAWindow_data()
{
    QTest::addColumn<bool>("spanish");
    QTest::addColumn<QSize>("size");
    QTest::newRow("en 1100x800") << false << QSize(1100, 800);
    QTest::newRow("es 1100x800") << true << QSize(1100, 800);
    QTest::newRow("en 1600x1000") << false << QSize(1600, 1000);
    QTest::newRow("es 1600x1000") << true << QSize(1600, 1000);
}

void TestUpdateDialog::runsTheDialogsInAWindow()
{
    QFETCH(bool, spanish);
    QFETCH(QSize, size);
    QVERIFY_TASK(LocaleSettings::instance().setLocale(spanish ? AppLocale::es : AppLocale::en));
    m_step = 0;
    m_variant = QStringLiteral("%1x%2-%3")
                    .arg(size.width())
                    .arg(size.height())
                    .arg(TranslationProvider::instance().languageCode());
    auto controller = makeController({}, translatedUpdateTexts());
    openWindow(controller.get(), size);
    QVERIFY(m_window);
    QQuickItem *title = find(QStringLiteral("updateDialogTitle"));
    QVERIFY(title);
    QCOMPARE(title->property("text").toString(),
             TranslationProvider::instance().text(QStringLiteral("UPDATER.UPDATE_AVAILABLE")));
    screenshot(QStringLiteral("available"));
    QVERIFY(click(QStringLiteral("updateAction_download")));
    QTRY_COMPARE(controller->state().kind, Kind::readyToInstall);
    QVERIFY(find(QStringLiteral("updateAction_restart")));
    screenshot(QStringLiteral("ready"));
    QVERIFY(click(QStringLiteral("updateAction_restart")));
    QVERIFY(find(QStringLiteral("updateRestartConfirm")));
    screenshot(QStringLiteral("restart-warning"));
    QVERIFY(click(QStringLiteral("updateRestartConfirm")));
    QTRY_COMPARE(controller->state().kind, Kind::installing);
    QTRY_COMPARE(m_channel->calls().count(QStringLiteral("installUpdate")), 1);
    QVERIFY(click(QStringLiteral("updateRestartCancel")));

    m_feed->server().serve(QStringLiteral("/app-release"), QByteArray("not json"));
    try {
        await(controller->checkVersion());
    } catch (...) {
    }
    const auto shows = [this](const char *name, const char *key) {
        QQuickItem *item = find(QLatin1String(name));
        return item &&
               item->property("text").toString() ==
                   TranslationProvider::instance().text(QStringLiteral("UPDATER.") + QLatin1String(key));
    };
    QVERIFY(shows("updateDialogTitle", "FAILED_TITLE"));
    QVERIFY(shows("updateAction_checkAgain", "CHECK_AGAIN"));
    QVERIFY(shows("updateAction_close", "CLOSE"));
    screenshot(QStringLiteral("failed"));
    QVERIFY(click(QStringLiteral("updateAction_viewReport")));
    QVERIFY(click(QStringLiteral("updateReportDetailsToggle")));
    QQuickItem *report = find(QStringLiteral("updateReportText"));
    QVERIFY(report);
    QVERIFY(report->property("text").toString().startsWith(QStringLiteral("Update Problem Report")));
    QVERIFY(shows("updateReportTitle", "FAILED_TITLE"));
    QVERIFY(shows("updateReportIntro", "REPORT_INTRO"));
    QVERIFY(shows("updateReportDetailsToggle", "TECHNICAL_DETAILS"));
    QVERIFY(shows("updateReportCopy", "COPY_REPORT"));
    QVERIFY(shows("updateReportRetry", "TRY_AGAIN"));
    QVERIFY(shows("updateReportClose", "CLOSE"));
    screenshot(QStringLiteral("problem-report"));
}

void TestUpdateDialog::openWindow(DesktopUpdaterController *controller, QSize size)
{
    UpdaterSlot::instance().setController(controller);
    m_engine = std::make_unique<QQmlApplicationEngine>();
    m_engine->addImportPath(QStringLiteral("qrc:/qt/qml"));
    m_engine->loadData(R"(
        import QtQuick
        import QtQuick.Controls
        import QtQuick.Controls.Material
        import Quorvane.Updater
        ApplicationWindow {
            width: 1100; height: 800; visible: true; color: "#0A0019"
            Material.theme: Material.Dark; Material.background: "#0A0019"
            UpdateDialogListener { anchors.fill: parent; controller: UpdaterSlot.controller }
        })");
    if (m_engine->rootObjects().isEmpty())
        return;
    m_window = qobject_cast<QQuickWindow *>(m_engine->rootObjects().first());
    if (!m_window)
        return;
    m_window->resize(size);
    if (!QTest::qWaitForWindowExposed(m_window))
        m_window = nullptr;
}

// A restart refused for lack of room: the refusal replaces the restart question.
void TestUpdateDialog::aRestartRefusedForRoomReplacesTheQuestion()
{
    m_step = 0;
    m_variant = QStringLiteral("no-room");
    m_channel->handle(QStringLiteral("installUpdate"), [this](const QVariant &) -> QVariant {
        throw UpdateDiskSpaceError(m_temp->path(), 50 * 1024 * 1024, 1024 * 1024);
    });
    auto controller = makeController({}, translatedUpdateTexts());
    openWindow(controller.get(), QSize(1100, 800));
    QVERIFY(m_window);
    const auto warningShown = [this] {
        const QObject *popup = m_window->findChild<QObject *>(QStringLiteral("updateRestartWarning"));
        return popup && popup->property("visible").toBool();
    };
    QVERIFY(click(QStringLiteral("updateAction_download")));
    QTRY_COMPARE(controller->state().kind, Kind::readyToInstall);
    QVERIFY(click(QStringLiteral("updateAction_restart")));
    QTRY_VERIFY(warningShown());
    QVERIFY(click(QStringLiteral("updateRestartConfirm")));
    QTRY_COMPARE(controller->state().kind, Kind::failed);
    QTRY_VERIFY(!warningShown());
    QQuickItem *content = find(QStringLiteral("updateDialogContent"));
    QVERIFY(content);
    QVERIFY2(content->property("text").toString().startsWith(QStringLiteral("Not enough space")),
             qPrintable(content->property("text").toString()));
    screenshot(QStringLiteral("refused"));
}

int main(int argc, char *argv[])
{
    QGuiApplication app(argc, argv);
    QQuickStyle::setStyle(QStringLiteral("Material"));
    TestUpdateDialog test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_update_dialog.moc"
