#pragma once

#include <functional>

class AppStartup;

// The client's process from its first line to its exit status, in one place:
// the executable's main runs it, and so does the benchmarks' probe, which
// attaches itself to the start-up through `beforeRun` and is then measured
// on exactly the client's start. It also brings in the views' QML modules.
class ClientMain {
public:
    using BeforeRun = std::function<void(AppStartup &)>;

    // `beforeRun` gets the start-up once it exists, before its sequence runs.
    static int run(int argc, char *argv[], const BeforeRun &beforeRun = {});
};
