#pragma once

#include <QMetaObject>
#include <QObject>
#include <QPointer>
#include <QTimer>
#include <QtQml/qqmlregistration.h>

#include <functional>

class RecordListModel;
class StateHolderBase;

// The paging of a list over a holder whose paging event is throttled. A Qt view
// asks through the model's fetchMore when it reaches the model's last row; a
// list laid out by hand (a Flickable around a Repeater) reports its position to
// track(), which asks at 90 % of the scrollable extent. The throttle drops an
// ask that comes while a page loads or within its window, and a list that rests
// at its end asks no further, so no page would ever follow: while the list
// stays in the zone, an ask that the holder dropped is made again once the
// throttle's window has passed.
class PagingZone : public QObject {
    Q_OBJECT
    QML_ANONYMOUS

public:
    // `ask` sends the holder's paging event (or nothing, where the list's own
    // rules say no page is due).
    PagingZone(std::function<void()> ask, QObject *parent);
    ~PagingZone() override;

    // The holder that `ask` talks to; none stops asking again.
    void follow(StateHolderBase *holder);
    // The model whose view asks for pages while `hasMore` holds (until the zone
    // goes or serves another model); the zone is left when a page's rows arrive at
    // the model's end.
    void serve(RecordListModel *model, std::function<bool()> hasMore);
    // Every change of a hand-made list's scroll position: in the zone, asks.
    Q_INVOKABLE void track(double offset, double maximumExtent);

    // At least 90 % of a scrollable extent; one that cannot scroll never is.
    static bool reached(double offset, double maximumExtent);

private:
    void enter();
    void leave();
    void askAgain();

    std::function<void()> m_ask;
    QPointer<StateHolderBase> m_holder;
    QPointer<RecordListModel> m_model;
    QMetaObject::Connection m_dropped;
    QMetaObject::Connection m_pageArrived;
    bool m_inZone = false;
    QTimer m_again;
};
