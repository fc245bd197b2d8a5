/*
 * Forwards navigation, toast and window requests from the live channel's interface to the router,
 * the toast overlay and the window controller, keeping no state of its own.
 */
#include "app/shell_hooks.h"

#include "i18n/translation_provider.h"
#include "shell/router.h"
#include "shell/window_controller.h"
#include "ui/components/toasts.h"

// Both are kept as references, so the router and the window controller must outlive this object.
ShellHooks::ShellHooks(Router &router, WindowController &window)
    : m_router(router)
    , m_window(window)
{
}

void ShellHooks::pushLocation(const QString &location, const QVariant &extra)
{
    m_router.push(location, extra);
}

void ShellHooks::pushNamed(const QString &name, const QVariant &extra)
{
    // The caller supplies only the name and the extra; the two arguments between them stay empty.
    m_router.pushNamed(name, {}, {}, extra);
}

void ShellHooks::goToLocation(const QString &location, const QVariant &extra)
{
    m_router.go(location, extra);
}

void ShellHooks::goToNamed(const QString &name, const QVariant &extra)
{
    m_router.goNamed(name, {}, {}, extra);
}

void ShellHooks::showErrorToast(const QString &translationKey, int milliseconds)
{
    // The key is translated at the moment of the call, in the translations then current.
    Toasts::instance().show(Toasts::Error, TranslationProvider::instance().text(translationKey),
                            milliseconds);
}

void ShellHooks::revealWindow()
{
    m_window.reveal();
}

bool ShellHooks::windowInView() const
{
    return m_window.isInView();
}
