#pragma once

#include "shell/router.h"

#include <QCoroTimer>
#include <QList>
#include <QString>
#include <chrono>
#include <memory>
#include <optional>
#include <stdexcept>

// The session token as a test sets it. Every read finishes on a later turn of
// the event loop, after the next delay of `delays` (none: at once), and sees
// the state at the moment it finishes.
class TokenSource {
public:
    // unreadable: the reader reports none, as after a failed keyring read;
    // failing: the reader itself throws.
    enum class State { present, absent, unreadable, empty, failing };

    struct Shared {
        State state = State::absent;
        QString token = QStringLiteral("session-token");
        QList<int> delays;
        int started = 0;
        int finished = 0;
    };

    explicit TokenSource(State state = State::absent)
        : m_shared(std::make_shared<Shared>())
    {
        set(state);
    }

    void set(State state) { m_shared->state = state; }
    void delayReads(QList<int> milliseconds) { m_shared->delays = std::move(milliseconds); }
    int started() const { return m_shared->started; }
    int finished() const { return m_shared->finished; }

    Router::TokenReader reader() const
    {
        return [shared = m_shared] { return read(shared); };
    }

private:
    static QCoro::Task<std::optional<QString>> read(std::shared_ptr<Shared> shared)
    {
        ++shared->started;
        const int delay = shared->delays.isEmpty() ? 0 : shared->delays.takeFirst();
        co_await QCoro::sleepFor(std::chrono::milliseconds(delay));
        ++shared->finished;
        switch (shared->state) {
        // A copy: QCoro 0.8 moves from an lvalue whose type differs from the task's.
        case State::present:
            co_return QString(shared->token);
        case State::empty:
            co_return QString();
        case State::failing:
            throw std::runtime_error("keyring locked");
        case State::absent:
        case State::unreadable:
            co_return std::nullopt;
        }
        co_return std::nullopt;
    }

    std::shared_ptr<Shared> m_shared;
};
Q_DECLARE_METATYPE(TokenSource::State)
