/*
 * Connects the LAN session holder to QML. Each change of session state, language or match id runs
 * refresh(), which rebuilds the whole look and emits the one signal that all properties share.
 * Actions go the other way: trigger() and disconnectSession() check the current look, then call
 * the holder, whose state change brings the next refresh.
 */
#include "ui/lan/lan_session_view.h"

#include "i18n/translation_provider.h"
#include "lan/lan_session_bloc.h"
#include "shell/service_locator.h"
#include "ui/components/toasts.h"
#include "ui/lan/clipboard_helper.h"

namespace {

constexpr int copiedToastMs = 3000;

// tone() and action() convert by number, so a value inserted ahead of a compared one in only one
// of the enums stops the build here.
static_assert(static_cast<int>(LanPanelLook::Tone::grey) == LanSessionView::Grey);
static_assert(static_cast<int>(LanPanelLook::Tone::purple) == LanSessionView::Purple);
static_assert(static_cast<int>(LanPanelLook::Action::busy) == LanSessionView::Busy);

} // namespace

LanSessionView::LanSessionView(QObject *parent)
    : QObject(parent)
    , m_holder(ServiceLocator::instance().find<LanSessionBloc>())
{
    if (m_holder)
        connect(m_holder, &StateHolderBase::stateChanged, this, &LanSessionView::refresh);
    // The look holds translated texts, not keys, so a language change has to rebuild it.
    connect(&TranslationProvider::instance(), &TranslationProvider::translationsChanged, this,
            &LanSessionView::refresh);
    refresh();
}

void LanSessionView::setMatchId(const QString &matchId)
{
    if (matchId == m_matchId)
        return;
    m_matchId = matchId;
    refresh();
}

QString LanSessionView::ip() const
{
    return m_holder ? m_holder->state().ip.value_or(QString()) : QString();
}

QString LanSessionView::statusMessage() const
{
    return m_holder ? m_holder->state().statusMessage.value_or(QString()) : QString();
}

void LanSessionView::refresh()
{
    // Without a holder the view shows the look of a default session state.
    m_look = LanPanelLook::of(m_holder ? m_holder->state() : LanSessionState{}, m_matchId);
    emit lookChanged();
}

void LanSessionView::trigger()
{
    if (!m_holder || !m_look.showsButton)
        return;
    switch (m_look.action) {
    case LanPanelLook::Action::start:
        // The side menu's entry has no match to start, so its button does nothing here.
        if (!m_matchId.isEmpty())
            m_holder->connectToMatch(m_matchId);
        break;
    case LanPanelLook::Action::disconnect:
    case LanPanelLook::Action::cancel:
        m_holder->disconnectSession();
        break;
    case LanPanelLook::Action::busy:
        break;
    }
}

void LanSessionView::disconnectSession()
{
    // For a view without a match id, thisMatch covers any active session. The last test avoids
    // asking again while a disconnect runs.
    if (m_holder && m_look.thisMatch && !m_look.disconnecting)
        m_holder->disconnectSession();
}

void LanSessionView::copyIp()
{
    const QString address = ip();
    if (address.isEmpty())
        return;
    ClipboardHelper::copyText(address);
    Toasts::instance().show(Toasts::Success,
                            TranslationProvider::instance().text(QStringLiteral("LAN.IP_COPIED")),
                            copiedToastMs);
}
