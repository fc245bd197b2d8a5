#pragma once

#include "live/live_shell_hooks.h"
#include "models/user.h"

#include <QStringList>

// The shell as the live layer sees it, writing down every call as one line:
// "push /match/m-1", "pushNamed notifications", "goNamed chat u-bo",
// "go /matches", "toast MATCH.REMOVED_FROM_MATCH 3000", "reveal".
class RecordingShell : public LiveShellHooks {
public:
    QStringList calls;

    void pushLocation(const QString &location, const QVariant &extra) override
    {
        calls << QStringLiteral("push ") + location + extraText(extra);
    }
    void pushNamed(const QString &name, const QVariant &extra) override
    {
        calls << QStringLiteral("pushNamed ") + name + extraText(extra);
    }
    void goToLocation(const QString &location, const QVariant &extra) override
    {
        calls << QStringLiteral("go ") + location + extraText(extra);
    }
    void goToNamed(const QString &name, const QVariant &extra) override
    {
        calls << QStringLiteral("goNamed ") + name + extraText(extra);
    }
    void showErrorToast(const QString &translationKey, int milliseconds) override
    {
        calls << QStringLiteral("toast %1 %2").arg(translationKey).arg(milliseconds);
    }
    void revealWindow() override { calls << QStringLiteral("reveal"); }
    bool windowInView() const override { return inView; }

    // What windowInView answers.
    bool inView = true;

    // The calls other than "reveal".
    QStringList navigation() const
    {
        QStringList lines = calls;
        lines.removeAll(QStringLiteral("reveal"));
        return lines;
    }

private:
    // A chat user extra is written as its id; other extras as their text.
    static QString extraText(const QVariant &extra)
    {
        if (!extra.isValid())
            return {};
        if (extra.metaType() == QMetaType::fromType<ChatUser>())
            return QLatin1Char(' ') + extra.value<ChatUser>().id;
        return QLatin1Char(' ') + extra.toString();
    }
};
