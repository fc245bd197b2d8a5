#pragma once

#include <QString>
#include <QVariant>

// What the live channel and the notification clicks need from the
// application's shell: navigation through the router, the toast overlay and
// the main window. The shell implements it; the live layer only calls it, on
// the UI thread.
class LiveShellHooks {
public:
    virtual ~LiveShellHooks() = default;

    // Opens the location over the current page, with `extra` as the
    // navigation's extra object (invalid for none).
    virtual void pushLocation(const QString &location, const QVariant &extra) = 0;
    // The same by the route's name ("notifications").
    virtual void pushNamed(const QString &name, const QVariant &extra) = 0;
    // Goes to the location, replacing the current one.
    virtual void goToLocation(const QString &location, const QVariant &extra) = 0;
    // The same by the route's name ("chat").
    virtual void goToNamed(const QString &name, const QVariant &extra) = 0;
    // An error toast with the text of the translation key, closing by itself
    // after `milliseconds`.
    virtual void showErrorToast(const QString &translationKey, int milliseconds) = 0;
    // Shows the main window (also when it is hidden in the tray), restores it
    // when minimised and gives it the focus.
    virtual void revealWindow() = 0;
    // Whether a person sees the main window: shown, not minimised, and active.
    virtual bool windowInView() const = 0;
};
