/*
 * Translates the holder's status into the page's mode and acts on errors and missing devices. The
 * holder's signals lead to refresh, which starts a one-shot timer on entering Failed. When it
 * fires, the room is disconnected and the page goes back, or remembers in m_backWhenShown to do so
 * once setShown reports it visible.
 */
#include "ui/call/room_page_view.h"

#include "call/livekit_bloc.h"
#include "i18n/translation_provider.h"
#include "shell/router.h"
#include "shell/service_locator.h"
#include "ui/components/toasts.h"

namespace {

RoomPageView::Mode modeOf(const LivekitBloc *holder)
{
    if (!holder)
        return RoomPageView::Waiting;
    switch (holder->status()) {
    case LiveKitStatus::initial:
        return RoomPageView::Waiting;
    case LiveKitStatus::disconnected:
        return RoomPageView::Disconnected;
    case LiveKitStatus::connecting:
        return RoomPageView::Connecting;
    case LiveKitStatus::connected:
        // The spinner stays until the room and its local participant exist.
        return holder->hasLocalParticipant() ? RoomPageView::Room : RoomPageView::Connecting;
    case LiveKitStatus::error:
        return RoomPageView::Failed;
    }
    return RoomPageView::Waiting;
}

QString missingDeviceText(RoomClient::LocalTrackKind kind)
{
    return TranslationProvider::instance().text(kind == RoomClient::LocalTrackKind::camera
                                                    ? QStringLiteral("LIVE_ROOM.CAMERA_UNAVAILABLE")
                                                    : QStringLiteral("LIVE_ROOM.MICROPHONE_UNAVAILABLE"));
}

} // namespace

RoomPageView::RoomPageView(QObject *parent)
    : QObject(parent)
    , m_holder(ServiceLocator::instance().find<LivekitBloc>())
{
    m_errorLeave.setSingleShot(true);
    m_errorLeave.setInterval(errorLeaveMilliseconds);
    connect(&m_errorLeave, &QTimer::timeout, this, &RoomPageView::leaveAfterError);
    if (m_holder) {
        connect(m_holder, &StateHolderBase::stateChanged, this, &RoomPageView::refresh);
        connect(m_holder, &LivekitBloc::participantsChanged, this, &RoomPageView::refresh);
        connect(m_holder, &LivekitBloc::missingDevicesFound, this, &RoomPageView::showMissingDevices);
    }
    // The holder may have reached its state before this page existed, and no signal would repeat
    // that, so both are run once by hand.
    refresh();
    showMissingDevices();
}

void RoomPageView::refresh()
{
    const Mode next = modeOf(m_holder);
    // Only the step into Failed starts the timer. Further signals during the same error do not
    // restart it, so the delay counts from the first one.
    if (next == Failed && !m_errorLeave.isActive() && m_mode != Failed)
        m_errorLeave.start();
    if (next == m_mode)
        return;
    m_mode = next;
    emit modeChanged();
}

void RoomPageView::setShown(bool shown)
{
    if (m_shown == shown)
        return;
    m_shown = shown;
    emit shownChanged();
    if (m_shown && m_backWhenShown)
        goBack();
}

void RoomPageView::leaveAfterError()
{
    // The disconnect does not wait for the page to be shown; only the step back does.
    if (m_holder)
        m_holder->add(DisconnectRoom{});
    if (m_shown)
        goBack();
    else
        m_backWhenShown = true;
}

void RoomPageView::goBack()
{
    // Cleared before the pop, so that showing the page again does not go back a second time.
    m_backWhenShown = false;
    if (auto *router = ServiceLocator::instance().find<Router>())
        router->pop();
}

void RoomPageView::showMissingDevices()
{
    if (!m_holder)
        return;
    for (const RoomClient::LocalTrackKind kind : m_holder->takeMissingDevices())
        Toasts::instance().show(Toasts::Plain, missingDeviceText(kind), missingDeviceToastMilliseconds);
}
