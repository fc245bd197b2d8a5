#pragma once

#include <QList>
#include <memory>

// An immutable list of the cache's join records, compared by identity: two lists are
// equal when they are the same delivery (copies of a state share it) or both empty, so
// every non-empty delivery of a live query is a new state even when its rows did not
// change.
template <typename T> class SharedRecords {
public:
    SharedRecords() = default;
    explicit SharedRecords(QList<T> items)
        : m_items(items.isEmpty() ? nullptr : std::make_shared<const QList<T>>(std::move(items)))
    {
    }

    const QList<T> &items() const { return m_items ? *m_items : empty(); }
    qsizetype size() const { return items().size(); }
    bool isEmpty() const { return items().isEmpty(); }

    bool operator==(const SharedRecords &other) const { return m_items == other.m_items; }

private:
    static const QList<T> &empty()
    {
        static const QList<T> none;
        return none;
    }

    std::shared_ptr<const QList<T>> m_items;
};
