#pragma once

#include <QMetaObject>
#include <QObject>
#include <QPointer>
#include <QTimer>

#include <functional>

class StateHolderBase;

// The paging of a list at 90 % of its scrollable extent over a holder whose
// paging event is throttled. The throttle drops an ask that comes while a page
// loads or within its window, and a list that rests at its end sends no further
// scroll, so no page would ever follow: while the list stays in the zone, an ask
// that the holder dropped is made again once the throttle's window has passed.
class PagingZone : public QObject {
    Q_OBJECT

public:
    // `ask` sends the holder's paging event (or nothing, where the list's own
    // rules say no page is due).
    PagingZone(std::function<void()> ask, QObject *parent);

    // The holder that `ask` talks to; none stops asking again.
    void follow(StateHolderBase *holder);
    // Every change of the list's scroll position: in the zone, asks.
    void scrolled(double offset, double maximumExtent);

    // At least 90 % of a scrollable extent; one that cannot scroll never is.
    static bool reached(double offset, double maximumExtent);

private:
    void askAgain();

    std::function<void()> m_ask;
    QPointer<StateHolderBase> m_holder;
    QMetaObject::Connection m_dropped;
    bool m_inZone = false;
    QTimer m_again;
};
