#pragma once

#include "cache/sql/live_list.h"
#include "core/failures.h"
#include "core/signal_wait.h"
#include "core/stream.h"

#include <QList>
#include <QPointer>

#include <chrono>
#include <exception>

// A repository's live list as a stream that a handler can follow: each delivered list
// is added as a value, each failure as an error. The stream owns the list, so dropping
// the stream ends the live query.
//
// Follow it through a named follower (auto follower = publisher.forEach(...); co_await
// std::move(follower);): g++ 12 may destroy a functor temporary of a co_await expression twice.
template <typename T> class LiveListStream : public Stream<QList<T>> {
public:
    explicit LiveListStream(LiveList<T> *list)
        : m_list(list)
    {
        list->setParent(this);
        QObject::connect(list, &LiveListBase::changed, this, [this, list] { this->add(list->items()); });
        QObject::connect(list, &LiveListBase::failed, this,
                         [this](const QString &, const std::exception_ptr &error) { this->addError(error); });
    }

    // Finishes once the list is not busy: a follower that ends waits for it, so that
    // a build in hand does not write after its holder stopped.
    QCoro::Task<> idle()
    {
        QPointer<LiveList<T>> list(m_list);
        while (list && list->isBusy())
            co_await nextEmission(list.data(), &LiveListBase::idle, std::chrono::milliseconds(200));
    }

private:
    LiveList<T> *m_list;
};
