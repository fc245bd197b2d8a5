#include "ui/components/closing_popup_pass_through.h"

#include <QCoreApplication>
#include <QEvent>

namespace {

// Still shown while its exit transition runs.
bool isClosing(const QObject *popup)
{
    const auto *exit = popup->property("exit").value<QObject *>();
    return popup->property("visible").toBool() && exit && exit->property("running").toBool();
}

// The item that draws the popup and takes its input: the parent of its content.
QQuickItem *panelOf(const QObject *popup)
{
    const auto *content = popup->property("contentItem").value<QQuickItem *>();
    return content ? content->parentItem() : nullptr;
}

const char *const wasModal = "quorvaneReleasedModal";
const char *const wasEnabled = "quorvaneReleasedEnabled";

} // namespace

ClosingPopupPassThrough::ClosingPopupPassThrough(QQuickItem *parent)
    : QQuickItem(parent)
{
}

ClosingPopupPassThrough::~ClosingPopupPassThrough()
{
    if (m_window)
        QCoreApplication::instance()->removeEventFilter(this);
}

void ClosingPopupPassThrough::itemChange(ItemChange change, const ItemChangeData &value)
{
    QQuickItem::itemChange(change, value);
    if (change == ItemSceneChange)
        watch(value.window);
}

void ClosingPopupPassThrough::watch(QQuickWindow *window)
{
    if (m_window == window)
        return;
    if (m_window)
        QCoreApplication::instance()->removeEventFilter(this);
    m_window = window;
    if (m_window)
        QCoreApplication::instance()->installEventFilter(this);
}

bool ClosingPopupPassThrough::eventFilter(QObject *watched, QEvent *event)
{
    const QEvent::Type type = event->type();
    // Watched through the application: a window's own filters never see the
    // pointer events Qt Quick delivers. The window gets the press before the overlay.
    if (watched == m_window && (type == QEvent::MouseButtonPress || type == QEvent::TouchBegin))
        releaseClosingPopups();
    return false;
}

int ClosingPopupPassThrough::releaseClosingPopups()
{
    if (!m_window)
        return 0;
    int released = 0;
    for (QObject *popup : m_window->findChildren<QObject *>()) {
        QQuickItem *panel = popup->inherits("QQuickPopup") && isClosing(popup) ? panelOf(popup) : nullptr;
        if (!panel || panel->containmentMask() == &m_noPoint)
            continue;
        // The overlay blocks a press within the panel's bounds, and delivers
        // it to the panel's items, unless the panel holds no point and is disabled.
        popup->setProperty(wasModal, popup->property("modal"));
        popup->setProperty(wasEnabled, popup->property("enabled"));
        popup->setProperty("modal", false);
        popup->setProperty("enabled", false);
        panel->setContainmentMask(&m_noPoint);
        connect(popup, SIGNAL(closed()), this, SLOT(restore()), Qt::UniqueConnection);
        ++released;
    }
    return released;
}

void ClosingPopupPassThrough::restore()
{
    QObject *popup = sender();
    disconnect(popup, SIGNAL(closed()), this, SLOT(restore()));
    popup->setProperty("modal", popup->property(wasModal));
    popup->setProperty("enabled", popup->property(wasEnabled));
    popup->setProperty(wasModal, {});
    popup->setProperty(wasEnabled, {});
    if (QQuickItem *panel = panelOf(popup))
        panel->setContainmentMask(nullptr);
}
