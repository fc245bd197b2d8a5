#pragma once

#include <QCoro/QCoroTask>
#include <QUrl>
#include <functional>

// Opens an address outside the application.
using ExternalUrlLauncher = std::function<QCoro::Task<>(QUrl)>;

// Runs "xdg-open" with the fully encoded address as its one argument, without
// a shell, and waits for it without blocking the event loop. Only "http" and
// "https" addresses are opened (an argument error otherwise, before any
// program starts); a non-zero exit fails with an UpdateProcessError.
QCoro::Task<> defaultExternalUrlLauncher(QUrl url);

// Same, with another program in place of "xdg-open".
QCoro::Task<> launchExternalUrl(QString program, QUrl url);
