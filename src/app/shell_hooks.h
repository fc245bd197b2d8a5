#pragma once

#include "live/live_shell_hooks.h"

class Router;
class WindowController;

// The live channel's and the notification clicks' way to the router, the
// toast overlay and the main window.
class ShellHooks : public LiveShellHooks {
public:
    ShellHooks(Router &router, WindowController &window);

    void pushLocation(const QString &location, const QVariant &extra) override;
    void pushNamed(const QString &name, const QVariant &extra) override;
    void goToLocation(const QString &location, const QVariant &extra) override;
    void goToNamed(const QString &name, const QVariant &extra) override;
    void showErrorToast(const QString &translationKey, int milliseconds) override;
    void revealWindow() override;
    bool windowInView() const override;

private:
    Router &m_router;
    WindowController &m_window;
};
