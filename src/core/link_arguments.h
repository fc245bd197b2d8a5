#pragma once

#include <QString>
#include <QStringList>
#include <QStringView>

// The command-line arguments that carry an in-app link ("--open <route>",
// "--open=<route>", "quorvane:<...>"): a password-reset link holds its token,
// and the system shows a process's arguments to every local user, so they are
// never carried into another process's command line or a record. Between the
// launcher and the application a link travels in the environment, which only
// the process's owner can read.
class LinkArguments {
public:
    static constexpr const char *environmentName = "QUORVANE_LINK";

    static bool isLink(QStringView argument);
    // The arguments after the program's own name, without the link arguments.
    static QStringList without(const QStringList &arguments);
    // The first step of a program that may be started with a link: takes the
    // link arguments out of the process's own copy of its arguments (their
    // bytes become zeros, the rest move up and argc shrinks) and the link the
    // launcher handed on out of the environment, and returns the link: the
    // value after "--open", or the whole "quorvane:" link; empty for none.
    static QString takeOut(int &argc, char *argv[]);
    // Hands a link to the program this process executes next.
    static void handOn(const QString &link);
};
