#pragma once

#include "core/link_bound.h"

#include <QString>
#include <QStringList>
#include <QStringView>

// The command-line arguments that carry an in-app link ("--open <route>",
// "--open=<route>", "quorvane:<...>"): a password-reset link holds its token,
// and the system shows a process's arguments to every local user, so they are
// never carried into another process's command line or a record. Between the
// desktop entry's command (quorvane-open) or the launcher and the application
// a link travels in a pipe whose reading end the application inherits,
// named by "--link-fd=N": never in an argument or the environment, which
// stays readable for the process's whole life.
class LinkArguments {
public:
    static constexpr const char *descriptorFlag = "--link-fd=";
    // The longest link taken from a pipe or the session bus.
    static constexpr qsizetype maxLinkBytes = linkByteBound;

    static bool isLink(QStringView argument);
    // The arguments after the program's own name, without the link arguments.
    static QStringList without(const QStringList &arguments);
    // The first step of a program that may be started with a link: takes the
    // link arguments out of the process's own copy of its arguments (their
    // bytes become zeros, the rest move up and argc shrinks), reads the link
    // handed on in a pipe and closes it, and returns the link: the value
    // after "--open", the whole "quorvane:" link or the pipe's; empty for none.
    static QString takeOut(int &argc, char *argv[]);
    // Hands a link to the program this process executes next: writes it into
    // a new pipe and returns the argument that names its reading end, which
    // that program inherits; empty for no link.
    static QByteArray handOn(const QString &link);
};
