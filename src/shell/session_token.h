#pragma once

#include <QCoroTask>
#include <QString>

#include <optional>

// The stored session token. Finding none, or failing to read the keyring,
// stops the live event channel and yields none: both count as signed out.
QCoro::Task<std::optional<QString>> getToken();
