#pragma once

#include <QString>

// What a measured client does, read from its environment (the benchmark that
// starts it writes these):
//   QUORVANE_BENCH_PROBE     "first-frame" (default), "idle" or "chat-scroll"
//   QUORVANE_BENCH_LOCATION  the router location whose first frame counts
//                            ("/welcome" for first-frame, "/home-user" otherwise)
//   QUORVANE_BENCH_IDLE_SECONDS     idle time before the memory is read (10)
//   QUORVANE_BENCH_PEER             the user name of the chat to open ("bruno")
//   QUORVANE_BENCH_SCROLL_MESSAGES  older messages to scroll through (1000)
struct ProbePlan {
    enum class Kind { firstFrame, idle, chatScroll };

    Kind kind = Kind::firstFrame;
    QString location;
    int idleSeconds = 10;
    QString peer;
    int scrollMessages = 1000;

    static ProbePlan fromEnvironment();
};
