#pragma once

#include "cache/live_list.h"
#include "core/failures.h"
#include "core/stream.h"

#include <QList>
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
    {
        list->setParent(this);
        QObject::connect(list, &LiveListBase::changed, this, [this, list] { this->add(list->items()); });
        QObject::connect(list, &LiveListBase::failed, this,
                         [this](const QString &, const std::exception_ptr &error) { this->addError(error); });
    }
};
