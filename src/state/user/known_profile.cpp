/*
 * Keeps the profile in two places: as JSON text in the secure store and as a user row in the
 * cache. Reading uses the secure store alone; keeping writes the row and then the text, and
 * restoring writes just the row. Failures of either place are logged and swallowed, so one failing
 * does not stop the other.
 */
#include "state/user/known_profile.h"

#include "cache/records/companion_converters.h"
#include "cache/repository_manager.h"
#include "core/debug_output.h"
#include "core/logger.h"
#include "state/state_log.h"

namespace {

const QString profileKey = QStringLiteral("profile");

// The row carries less than the kept text: email, platforms and availability are not copied.
SimpleUser cardOf(const User &user)
{
    SimpleUser card;
    card.id = user.id;
    card.name = user.name;
    card.username = user.username;
    card.thumb = user.thumb;
    card.image = user.image;
    card.subscriptionStatus = user.subscriptionStatus;
    return card;
}

} // namespace

KnownProfile::KnownProfile(SecureStore store)
    : m_store(std::move(store))
{
}

QCoro::Task<std::optional<User>> KnownProfile::read() const
{
    // A copy in the coroutine's frame, so nothing after a suspension depends on this object still
    // existing.
    const SecureStore store = m_store;
    std::optional<QString> text;
    try {
        text = co_await store.read(profileKey);
    } catch (...) {
        DebugOutput::write(stateLog(), QStringLiteral("KnownProfile: the profile could not be read: ") +
                                           describeError(std::current_exception()));
        // A failed read removes nothing: the kept text may be good and readable next time.
        co_return std::nullopt;
    }
    if (!text)
        co_return std::nullopt;
    try {
        co_return userFromJson(text->toUtf8());
    } catch (...) {
        DebugOutput::write(stateLog(),
                           QStringLiteral("KnownProfile: the kept profile is no profile; removed: ") +
                               describeError(std::current_exception()));
    }
    try {
        // The removal stands after the handler because C++ allows no co_await inside a catch
        // block. If it fails, the result is still none, and the next read tries again.
        co_await store.remove(profileKey);
    } catch (...) {
        DebugOutput::write(stateLog(), describeError(std::current_exception()));
    }
    co_return std::nullopt;
}

QCoro::Task<> KnownProfile::keep(User user) const
{
    // Copied before the first suspension: the owner may be gone after it.
    const SecureStore store = m_store;
    // The row first: it is what a message written at the next start without the
    // service is stored under, and the keyring may take a while to answer.
    co_await storeRow(user, Moment::now());
    const QString text = QString::fromUtf8(userToJson(user));
    try {
        // With nothing kept, the empty optional differs from the text and it is written; an equal
        // text spares the write. A read that throws skips the write too.
        if (co_await store.read(profileKey) != text)
            co_await store.write(profileKey, text);
    } catch (...) {
        DebugOutput::write(stateLog(), QStringLiteral("KnownProfile: the profile could not be kept: ") +
                                           describeError(std::current_exception()));
    }
}

QCoro::Task<> KnownProfile::restoreRow(User user) const
{
    // Time zero instead of the present makes the row look as old as can be, so it counts as due
    // for a refresh.
    co_await storeRow(user, Moment::fromMicrosecondsSinceEpoch(0, true));
}

// Catches its own failures, so keep() goes on to the secure store even when the row could not be
// written.
QCoro::Task<> KnownProfile::storeRow(User user, Moment refreshed)
{
    try {
        co_await RepositoryManager::instance().user.createOrUpdateUser(toCompanion(cardOf(user), refreshed));
    } catch (...) {
        DebugOutput::write(stateLog(), QStringLiteral("KnownProfile: the user's row could not be stored: ") +
                                           describeError(std::current_exception()));
    }
}
