#pragma once

#include "core/secure_store.h"

#include <QCoroTask>
#include <QString>

#include <optional>

class RepositoryManager;

// What a notification client reports for a reply typed into a notification.
struct NotificationResponse {
    // The notification's payload; empty for none.
    QString payload;
    // The typed reply; none when the response is no reply.
    std::optional<QString> input;
};

// Where the background reply finds its configuration, keyring and cache.
struct BackgroundReplySetup {
    // The configuration asset to load; empty: the application's "assets/.env.prod".
    QString configurationPath;
    SecureStore store = SecureStore();
    // None: this thread's registry.
    RepositoryManager *repositories = nullptr;
};

// Turns a reply typed into a chat notification into a pending message of the
// same conversation; the live channel's resend at its next connection sends
// it. Runs outside the view tree and the service locator, on a thread with a
// Qt application object. Nothing is emitted here. Never fails: every failure
// is written to the debug output. The desktop notification client of this
// platform delivers no typed replies, so only a client that does calls it.
QCoro::Task<> notificationTapBackground(NotificationResponse response, BackgroundReplySetup setup = {});
