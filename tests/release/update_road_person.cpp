// The person at the client of the update-road test. Linked beside the
// client's own main.cpp, which runs unchanged, and started with the
// application object when QUORVANE_ROAD_REPORT names a file: once the update
// controller's start has settled it appends
// "<running version> <state> <offered version | failure>" to that file,
// after "told: <version> <cause>" when the controller has a rollback to
// tell. When
// the offered version is the one in QUORVANE_ROAD_INSTALL, and the report has
// no "installing <version>" line yet, it adds that line and installs it
// through the update dialog, clicking as a person does; otherwise it quits
// the client. When the installed version is the one in QUORVANE_ROAD_CLOSE
// and the report has no "closed the window of <version>" line yet, the
// person closes the window as soon as it has drawn a frame, adds that line,
// and the client ends. Built with UPDATE_ROAD_CRASHES_WITH_ITS_WINDOW true
// it is a release built wrong instead: it crashes as soon as its main
// window exists.
#include "updater/controller/desktop_updater_controller.h"
#include "updater/core/errors/update_error.h"
#include "updater/core/install/install_failure_cause.h"
#include "updater/dialogs/updater_slot.h"

#include <QCoreApplication>
#include <QFile>
#include <QGuiApplication>
#include <QJsonDocument>
#include <QJsonObject>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTest>
#include <QTimer>
#include <cstdlib>

namespace {

using Kind = UpdateState::Kind;

class UpdateRoadPerson : public QObject {
public:
    explicit UpdateRoadPerson(QString reportPath)
        : QObject(QCoreApplication::instance())
        , m_reportPath(std::move(reportPath))
    {
        connect(&m_look, &QTimer::timeout, this, &UpdateRoadPerson::look);
        m_look.start(100);
    }

private:
    void look();
    // Closes the window once at its first frame; true while that is wanted.
    bool closeAtFirstFrame();
    void install(const DesktopUpdaterController &controller);
    QQuickItem *shown(const QString &objectName) const;
    void click(QQuickItem *item);
    void report(const QString &line) const;
    bool wantsToInstall(const DesktopUpdaterController &controller) const;

    QString m_reportPath;
    QTimer m_look;
    bool m_reported = false;
    // Dialogs open and close with short animations: one click, then a pause.
    int m_pause = 0;
    bool m_closing = false;
};

QString installedVersion()
{
    QFile file(QCoreApplication::applicationDirPath() + QStringLiteral("/data/assets/version.json"));
    if (!file.open(QIODevice::ReadOnly))
        return QString();
    return QJsonDocument::fromJson(file.readAll()).object().value(QStringLiteral("version")).toString();
}

bool reportHas(const QString &path, const QString &line)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) &&
           QString::fromUtf8(file.readAll()).split(QLatin1Char('\n')).contains(line);
}

QString described(const DesktopUpdaterController &controller)
{
    const UpdateState &state = controller.state();
    QString detail;
    if (state.kind == Kind::available && controller.activeDescriptor())
        detail = controller.activeDescriptor()->version;
    else if (state.kind == Kind::failed)
        detail = updateFailureText(state.error);
    std::optional<QString> version = controller.currentVersionText();
    if (state.problemReport && state.problemReport->appVersion())
        version = state.problemReport->appVersion();
    return QStringLiteral("%1 %2 %3")
        .arg(version.value_or(QStringLiteral("?")), UpdateState::kindName(state.kind), detail)
        .trimmed();
}

bool UpdateRoadPerson::closeAtFirstFrame()
{
    const QString version = installedVersion();
    const QString line = QStringLiteral("closed the window of ") + version;
    if (m_closing || version != qEnvironmentVariable("QUORVANE_ROAD_CLOSE") || reportHas(m_reportPath, line))
        return m_closing;
    for (QWindow *window : QGuiApplication::topLevelWindows()) {
        auto *quick = qobject_cast<QQuickWindow *>(window);
        if (!quick || !quick->isVisible())
            continue;
        m_closing = true;
        connect(
            quick, &QQuickWindow::frameSwapped, this,
            [this, quick, line] {
                report(line);
                QTimer::singleShot(100, quick, &QWindow::close);
            },
            Qt::SingleShotConnection);
        quick->update();
    }
    return true;
}

void UpdateRoadPerson::look()
{
    if (closeAtFirstFrame())
        return;
    const DesktopUpdaterController *controller = UpdaterSlot::controller();
    if (!controller || !controller->startFinished())
        return;
    if (!m_reported) {
        m_reported = true;
        if (const auto &notice = controller->rollbackNotice())
            report(QStringLiteral("told: %1 %2")
                       .arg(notice->updateVersion().value_or(QStringLiteral("?")),
                            InstallFailureCauses::name(controller->rollbackCause())));
        report(described(*controller));
        if (!wantsToInstall(*controller)) {
            QCoreApplication::quit();
            return;
        }
        report(QStringLiteral("installing ") + controller->activeDescriptor()->version);
        return;
    }
    if (controller->state().kind == Kind::failed) {
        report(QStringLiteral("hand-off failed: ") + updateFailureText(controller->state().error));
        QCoreApplication::quit();
        return;
    }
    install(*controller);
}

// Download, then Restart and its confirmation; the client then ends by itself.
void UpdateRoadPerson::install(const DesktopUpdaterController &controller)
{
    if (m_pause > 0) {
        --m_pause;
        return;
    }
    const Kind kind = controller.state().kind;
    QQuickItem *target = nullptr;
    if (kind == Kind::available)
        target = shown(QStringLiteral("updateAction_download"));
    else if (kind == Kind::readyToInstall)
        target = shown(QStringLiteral("updateRestartConfirm"));
    if (!target && kind == Kind::readyToInstall)
        target = shown(QStringLiteral("updateAction_restart"));
    if (target)
        click(target);
}

// Searched by the item tree: popups and the delegates of their repeaters
// are not QObject children of the window.
QQuickItem *findShown(QQuickItem *item, const QString &objectName)
{
    if (!item->isVisible() || item->opacity() < 1.0)
        return nullptr;
    if (item->objectName() == objectName && item->isEnabled())
        return item;
    for (QQuickItem *child : item->childItems()) {
        if (QQuickItem *found = findShown(child, objectName))
            return found;
    }
    return nullptr;
}

QQuickItem *UpdateRoadPerson::shown(const QString &objectName) const
{
    for (QWindow *window : QGuiApplication::topLevelWindows()) {
        auto *quick = qobject_cast<QQuickWindow *>(window);
        if (quick && quick->isVisible()) {
            if (QQuickItem *found = findShown(quick->contentItem(), objectName))
                return found;
        }
    }
    return nullptr;
}

void UpdateRoadPerson::click(QQuickItem *item)
{
    const QPointF centre = item->mapToScene(QPointF(item->width() / 2, item->height() / 2));
    QTest::mouseClick(item->window(), Qt::LeftButton, {}, centre.toPoint());
    m_pause = 5;
}

bool UpdateRoadPerson::wantsToInstall(const DesktopUpdaterController &controller) const
{
    if (controller.state().kind != Kind::available || !controller.activeDescriptor())
        return false;
    const QString version = controller.activeDescriptor()->version;
    return version == qEnvironmentVariable("QUORVANE_ROAD_INSTALL") &&
           !reportHas(m_reportPath, QStringLiteral("installing ") + version);
}

void UpdateRoadPerson::report(const QString &line) const
{
    QFile file(m_reportPath);
    if (file.open(QIODevice::Append))
        file.write(line.toUtf8() + '\n');
}

void crashWithTheWindow()
{
    for (QWindow *window : QGuiApplication::topLevelWindows()) {
        if (qobject_cast<QQuickWindow *>(window))
            std::abort();
    }
    QTimer::singleShot(10, QCoreApplication::instance(), &crashWithTheWindow);
}

void startUpdateRoadPerson()
{
    if (UPDATE_ROAD_CRASHES_WITH_ITS_WINDOW) {
        crashWithTheWindow();
        return;
    }
    const QString reportPath = qEnvironmentVariable("QUORVANE_ROAD_REPORT");
    if (!reportPath.isEmpty())
        new UpdateRoadPerson(reportPath);
}

} // namespace

Q_COREAPP_STARTUP_FUNCTION(startUpdateRoadPerson)
