#pragma once

// The points where a test build (Debug) stops the update helper, as a power
// loss would, pauses it until the test lets it go on, or makes one of its
// file system steps fail. A test names them in the helper's environment:
//
//   QUORVANE_TEST_HELPER_KILL_AT=<step>     SIGKILL at that numbered step
//   QUORVANE_TEST_HELPER_PAUSE_AT=<step>    SIGSTOP there (the test sends SIGCONT)
//   QUORVANE_TEST_HELPER_FAIL=<name>,...    those steps fail as with EIO
//
// The helper takes them out of its environment as it starts, so that they
// reach neither the versions it starts nor a helper one of them starts. A
// release build has none of it: every call does nothing.
class HelperStopPoints {
public:
    static void takeFromEnvironment();
    static void reach(int step);
    // True (errno set to EIO) when the test makes that step fail; false for none.
    static bool fails(const char *name);
};
