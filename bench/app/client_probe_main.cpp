// The client exactly as src/app/main.cpp starts it (both run ClientMain), with
// a probe on its start-up that reports what the benchmark asks (see
// probe_plan.h) and then ends the process.

#include "app/app_startup.h"
#include "app/client_main.h"
#include "client_probe.h"

int main(int argc, char *argv[])
{
    return ClientMain::run(argc, argv, [](AppStartup &startup) {
        new ClientProbe(startup, ProbePlan::fromEnvironment(), &startup);
    });
}
