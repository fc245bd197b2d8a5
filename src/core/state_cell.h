#pragma once

#include "core/state_holder_base.h"
#include "core/state_holder_link.h"

#include <utility>

// A holder's current state and its publication rule, shared with the emitters of its
// handlers so that reading the state stays valid whatever happened to the holder.
template <typename S> class StateCell : public StateHolderLink {
public:
    explicit StateCell(S initial)
        : m_state(std::move(initial))
    {
    }

    const S &state() const { return m_state; }

    // A state equal to the current one goes out only as the holder's very first
    // publication; nothing goes out once the holder is closed or gone.
    void publish(S state)
    {
        if (closed || !holder) {
            return;
        }
        if (m_published && state == m_state) {
            return;
        }
        m_state = std::move(state);
        m_published = true;
        holder->notifyPublished();
    }

private:
    S m_state;
    bool m_published = false;
};
