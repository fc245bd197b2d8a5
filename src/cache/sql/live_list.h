#pragma once

#include "cache/sql/live_query.h"
#include "cache/sql/query_result.h"
#include "core/logger.h"

#include <QList>
#include <QObject>
#include <QString>

#include <exception>
#include <functional>

// The signals of a live list of repository records: followers connect to
// them and end by dropping the list.
class LiveListBase : public QObject {
    Q_OBJECT

public:
    using QObject::QObject;

    // How many lists have been delivered so far.
    int deliveries() const { return m_deliveries; }

    // A list whose items are built by coroutines (which may reach the service
    // and write to the cache) is busy while one builds.
    bool isBusy() const { return m_busy; }
    void setBusy(bool busy)
    {
        m_busy = busy;
        if (!busy)
            emit idle();
    }

signals:
    // A new list is available through items().
    void changed();
    // A run failed, or the list could not be set up; `errorText` is the
    // error as a line of the debug output shows it. The list keeps its last
    // value and, once set up, goes on following its tables.
    void failed(const QString &errorText, const std::exception_ptr &error);
    // The list stopped being busy.
    void idle();

protected:
    void countDelivery() { ++m_deliveries; }

private:
    int m_deliveries = 0;
    bool m_busy = false;
};

// A live list of records built from the rows of a live query: at once, and
// again after every change of the tables the query reads, whichever part of
// the process wrote them.
template <typename T> class LiveList : public LiveListBase {
public:
    // Turns one result into the list; a throw becomes failed().
    using Mapper = std::function<QList<T>(const QueryResult &result)>;

    using LiveListBase::LiveListBase;

    const QList<T> &items() const { return m_items; }

    // Follows `query`, which becomes a child of this list.
    void follow(LiveQuery *query, Mapper mapper)
    {
        query->setParent(this);
        m_mapper = std::move(mapper);
        connect(query, &LiveQuery::updated, this, [this](const QueryResult &result) { deliver(result); });
        connect(query, &LiveQuery::failed, this,
                [this](const std::exception_ptr &error) { emit failed(describeError(error), error); });
    }

    void fail(const QString &errorText, const std::exception_ptr &error) { emit failed(errorText, error); }

    void publish(QList<T> items)
    {
        m_items = std::move(items);
        countDelivery();
        emit changed();
    }

private:
    void deliver(const QueryResult &result)
    {
        QList<T> mapped;
        try {
            mapped = m_mapper(result);
        } catch (...) {
            const std::exception_ptr error = std::current_exception();
            emit failed(describeError(error), error);
            return;
        }
        publish(std::move(mapped));
    }

    Mapper m_mapper;
    QList<T> m_items;
};
