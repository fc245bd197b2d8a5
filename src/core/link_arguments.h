#pragma once

#include <QStringList>
#include <QStringView>

// The command-line arguments that carry an in-app link ("--open <route>",
// "--open=<route>", "quorvane:<...>"): a password-reset link holds its token,
// so they are never carried into another process's command line or a record.
class LinkArguments {
public:
    static bool isLink(QStringView argument);
    // The arguments after the program's own name, without the link arguments.
    static QStringList without(const QStringList &arguments);
};
