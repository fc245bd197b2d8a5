/*
 * Turns the controller's change notices into at most one outstanding request to open the dialog. A
 * request is a token: tryShowDialog issues it, a zero-delay timer hands it to confirm, and it
 * stays pending while the dialog is open, until dialogClosed or a change of controller clears it.
 */
#include "updater/dialogs/update_dialog_requests.h"

#include "updater/controller/desktop_updater_controller.h"
#include "updater/dialogs/update_dialog_model.h"

#include <QTimer>

UpdateDialogRequests::UpdateDialogRequests(QObject *parent)
    : QObject(parent)
{
}

QObject *UpdateDialogRequests::controllerObject() const
{
    return m_controller.data();
}

void UpdateDialogRequests::setControllerObject(QObject *object)
{
    auto *controller = qobject_cast<DesktopUpdaterController *>(object);
    if (m_controller == controller)
        return;
    if (m_controller)
        disconnect(m_controller, nullptr, this, nullptr);
    m_controller = controller;
    // A timer still queued for the old controller then finds no matching token and does nothing.
    clearRequest(m_pendingToken);
    if (m_controller)
        connect(m_controller, &DesktopUpdaterController::changed, this, &UpdateDialogRequests::tryShowDialog);
    emit controllerChanged();
    tryShowDialog();
}

void UpdateDialogRequests::tryShowDialog()
{
    if (m_pendingToken != 0 || !m_controller || !UpdateDialogModel::shouldShowDialog(*m_controller))
        return;
    const quint64 token = m_nextToken++;
    m_pendingToken = token;
    emit pendingChanged();
    QPointer<DesktopUpdaterController> controller = m_controller;
    QTimer::singleShot(0, this, [this, token, controller] {
        // If the controller was destroyed meanwhile, both pointers are null and compare equal;
        // confirm then finds no controller and drops the request.
        if (controller == m_controller)
            confirm(token);
        else
            clearRequest(token);
    });
}

void UpdateDialogRequests::confirm(quint64 token)
{
    if (token != m_pendingToken)
        return;
    if (!m_controller || !UpdateDialogModel::shouldShowDialog(*m_controller)) {
        clearRequest(token);
        return;
    }
    m_open = true;
    emit openRequested();
}

void UpdateDialogRequests::dialogClosed()
{
    if (!m_open)
        return;
    m_open = false;
    // The token must go before the notice is dismissed, because tryShowDialog ignores every change
    // while one is pending.
    clearRequest(m_pendingToken);
    // The dialog showed the notice first; once closed, the state it held back
    // may open the dialog again.
    if (m_controller)
        m_controller->dismissRollbackNotice();
}

void UpdateDialogRequests::clearRequest(quint64 token)
{
    if (token == 0 || token != m_pendingToken)
        return;
    m_pendingToken = 0;
    emit pendingChanged();
}
