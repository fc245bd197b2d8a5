#pragma once

#include "core/stream_signals.h"

#include <optional>

// A sequence of values and errors that arrive over time on the owning thread, such
// as the successive result lists of a live query. The source calls add(), addError()
// and close(); listeners connect to the signals and get only what is added after
// they connected, so a source that has a current result adds it once its listener is
// in place (on a later turn of the event loop). A stream shared through a
// std::shared_ptr has no QObject parent: its last holder ends it by dropping it.
template <typename T> class Stream : public StreamSignals {
public:
    using value_type = T;
    using StreamSignals::StreamSignals;

    void add(T value)
    {
        if (m_closed) {
            return;
        }
        m_lastValue = std::move(value);
        emit valueAdded();
    }

    void addError(std::exception_ptr error)
    {
        if (m_closed) {
            return;
        }
        emit errorAdded(std::move(error));
    }

    // Closing twice is harmless; values and errors added after closing go nowhere.
    void close()
    {
        if (m_closed) {
            return;
        }
        m_closed = true;
        emit closed();
    }

    bool isClosed() const { return m_closed; }
    // The value most recently added, none before the first.
    const std::optional<T> &lastValue() const { return m_lastValue; }

private:
    std::optional<T> m_lastValue;
    bool m_closed = false;
};
