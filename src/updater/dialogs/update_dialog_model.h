#pragma once

#include "core/logger.h"
#include "updater/core/update_state.h"
#include "updater/core/updater_log.h"

#include <QObject>
#include <QPointer>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

#include "updater/controller/desktop_updater_controller.h"

// What the update dialog shows for the controller's current state: title,
// content, actions (key, label, icon, enabled), download progress and the
// failure layout. Every action starts the controller's operation without
// waiting; its outcome shows through the controller's state, or, when the
// controller refuses it before any state change, through `actionRefused`.
class UpdateDialogModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QObject *controller READ controllerObject WRITE setControllerObject NOTIFY controllerChanged)
    Q_PROPERTY(QString stateName READ stateName NOTIFY changed)
    Q_PROPERTY(bool failed READ failed NOTIFY changed)
    Q_PROPERTY(bool canDismiss READ canDismiss NOTIFY changed)
    Q_PROPERTY(QString title READ title NOTIFY changed)
    Q_PROPERTY(QString content READ content NOTIFY changed)
    Q_PROPERTY(QVariantList actions READ actions NOTIFY changed)
    Q_PROPERTY(bool downloading READ downloading NOTIFY changed)
    Q_PROPERTY(double progress READ progress NOTIFY changed)
    Q_PROPERTY(QString progressLabel READ progressLabel NOTIFY changed)
    Q_PROPERTY(QString problemReportText READ problemReportText NOTIFY changed)
    // The problem-report dialog's texts: "title", "intro", "details", "copy",
    // "copied", "retry" and "close".
    Q_PROPERTY(QVariantMap reportTexts READ reportTexts NOTIFY changed)
    Q_PROPERTY(bool rightToLeft READ rightToLeft NOTIFY changed)

public:
    explicit UpdateDialogModel(QObject *parent = nullptr);

    QObject *controllerObject() const;
    void setControllerObject(QObject *controller);
    void setController(DesktopUpdaterController *controller);

    QString stateName() const;
    bool failed() const;
    bool canDismiss() const;
    QString title() const;
    QString content() const;
    QVariantList actions() const;
    bool downloading() const;
    double progress() const;
    QString progressLabel() const;
    QString problemReportText() const;
    QVariantMap reportTexts() const;
    bool rightToLeft() const;

    // Starts the action with that key ("skip", "download", "restart",
    // "downloadLatest", "dismissFresh", "checkAgain", "openSettings", "tryAgain",
    // "installAgain").
    Q_INVOKABLE void trigger(const QString &key);

    // The restart warning, fixed when it opens.
    Q_INVOKABLE QVariantMap restartWarning() const;
    Q_INVOKABLE void confirmRestart();

    // Whether the state may be closed by a click outside the dialog.
    static bool canDismissDialog(const UpdateState &state);
    // Whether a state asks the user for a decision (the listener's rule).
    static bool shouldShowDialog(const DesktopUpdaterController &controller);
    static bool isApprovalRequiredFailure(const std::exception_ptr &error);
    // The progress button's label and fill for `received` of `total` bytes.
    static QString downloadLabel(qint64 received, qint64 total);
    static double downloadFraction(qint64 received, qint64 total);

signals:
    void controllerChanged();
    void changed();
    // The text of an action the controller refused without a state showing it
    // (say, a restart before anything is downloaded).
    void actionRefused(const QString &text);

private:
    QCoro::Task<> follow(QCoro::Task<> action, QString refused);
    QString actionRefusedText() const;
    QString openDownloadFailedText() const;
    bool shownByState(const std::exception_ptr &failure) const;
    const UpdateState *state() const;
    // The controller holds a rollback notice: the dialog tells it before any state.
    bool rollbackNotice() const;
    QString rollbackText() const;
    void installAgain();
    QString contentText() const;
    QString installBlockedText(const UpdateState &current) const;
    QString failedTitle() const;
    QString failureText() const;
    QVariantList reportActions() const;
    QString text(const std::optional<QString> &given, const QString &fallback) const;

    QPointer<DesktopUpdaterController> m_controller;
    Logger m_logger{updaterLog(), QStringLiteral("UpdateDialogModel")};
};
