/*
 * Holds the page frame's small decisions as functions of their arguments alone: padding, route
 * comparison, badge text and what counts as going back.
 */
#include "ui/components/scaffold_rules.h"

ScaffoldRules *ScaffoldRules::create(QQmlEngine *, QJSEngine *)
{
    return new ScaffoldRules;
}

int ScaffoldRules::pagePadding(const QString &path)
{
    static const QStringList barePrefixes{QStringLiteral("/match/"), QStringLiteral("/user-chat"),
                                          QStringLiteral("/user/"), QStringLiteral("/new")};
    // Only the exact path is bare: "/chat/5" gets 16, whereas the prefixes above also cover
    // whatever follows them.
    if (path == u"/chat") {
        return 0;
    }
    for (const QString &prefix : barePrefixes) {
        if (path.startsWith(prefix)) {
            return 0;
        }
    }
    return 16;
}

bool ScaffoldRules::startsWithPattern(const QString &location, const QString &route)
{
    return location.startsWith(route, Qt::CaseSensitive);
}

bool ScaffoldRules::changesRoute(const QString &routePattern, const QString &route)
{
    // An empty route means there is nowhere to go, so it is no change.
    return !route.isEmpty() && route != routePattern;
}

QString ScaffoldRules::badgeText(int count)
{
    if (count <= 0) {
        return {};
    }
    // 9 shows as "9", 10 as "9+".
    return count >= 10 ? QStringLiteral("9+") : QString::number(count);
}

bool ScaffoldRules::isBackButton(int buttons)
{
    return (buttons & Qt::BackButton) != 0;
}

bool ScaffoldRules::isBackKey(int key, int modifiers)
{
    // Arrow keys can carry the keypad flag, which would otherwise make the exact comparison with
    // Alt fail.
    const int pressed = modifiers & ~Qt::KeypadModifier;
    switch (key) {
    case Qt::Key_Escape:
        return pressed == Qt::NoModifier;
    case Qt::Key_Left:
        return pressed == Qt::AltModifier;
    case Qt::Key_Back:
        return true;
    default:
        return false;
    }
}
