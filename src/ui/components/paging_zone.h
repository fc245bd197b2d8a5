#pragma once

#include <QObject>
#include <QPointer>
#include <QtQml/qqmlregistration.h>

#include <functional>

class RecordListModel;

// The paging of a list over a holder. A Qt view asks through the model's
// fetchMore when it reaches the model's last row; a list laid out by hand (a
// Flickable around a Repeater) reports its position to track(), which asks at
// 90 % of the scrollable extent. A list that rests at its end asks only once:
// the holder's paging event keeps the latest ask that its throttle or a
// loading page holds back, so that ask is never lost.
class PagingZone : public QObject {
    Q_OBJECT
    QML_ANONYMOUS

public:
    // `ask` sends the holder's paging event (or nothing, where the list's own
    // rules say no page is due).
    PagingZone(std::function<void()> ask, QObject *parent);
    ~PagingZone() override;

    // The model whose view asks for pages while `hasMore` holds (until the zone
    // goes or serves another model).
    void serve(RecordListModel *model, std::function<bool()> hasMore);
    // Every change of a hand-made list's scroll position: past 90 %, asks.
    Q_INVOKABLE void track(double offset, double maximumExtent);

    // At least 90 % of a scrollable extent; one that cannot scroll never is.
    static bool reached(double offset, double maximumExtent);

private:
    std::function<void()> m_ask;
    QPointer<RecordListModel> m_model;
};
