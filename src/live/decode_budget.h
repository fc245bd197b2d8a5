#pragma once

#include <QMutex>
#include <QWaitCondition>

#include <utility>

// Memory shared by the pictures being decoded at one time: a decode holds its
// cost for as long as it runs, and one whose cost does not fit beside those
// running waits (its thread blocks) until enough has been given back, in the
// order the decodes asked. Once no decode runs, after 16 MB or more have been
// granted since the last time, the freed memory is handed back to the system
// (the decoders' large buffers land in the threads' heaps, which keep them).
// Safe to use from any thread.
class DecodeBudget {
public:
    // Gives its cost back when it goes.
    class Lease {
    public:
        Lease(DecodeBudget *budget, qint64 cost)
            : m_budget(budget)
            , m_cost(cost)
        {
        }
        Lease(Lease &&other) noexcept
            : m_budget(std::exchange(other.m_budget, nullptr))
            , m_cost(other.m_cost)
        {
        }
        Lease(const Lease &) = delete;
        Lease &operator=(const Lease &) = delete;
        Lease &operator=(Lease &&) = delete;
        ~Lease();

    private:
        DecodeBudget *m_budget;
        qint64 m_cost;
    };

    explicit DecodeBudget(qint64 bytes)
        : m_bytes(bytes)
    {
    }

    qint64 bytes() const { return m_bytes; }
    // The most held at one time so far.
    qint64 peakHeld() const;
    // Blocks until `cost` (at most bytes()) fits beside the leases held and
    // every decode that asked earlier has its lease.
    Lease acquire(qint64 cost);

private:
    void release(qint64 cost);

    const qint64 m_bytes;
    mutable QMutex m_mutex;
    QWaitCondition m_changed;
    qint64 m_held = 0;
    qint64 m_peak = 0;
    qint64 m_grantedSinceTrim = 0;
    quint64 m_nextTicket = 0;
    quint64 m_serving = 0;
};
