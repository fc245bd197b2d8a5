#pragma once

#include <QString>

// What a measured client does, read from its environment (the benchmark that
// starts it writes these):
//   QUORVANE_BENCH_PROBE     "first-frame" (default), "idle", "chat-scroll", "live-arrival",
//                            "long-texts" or "request-flood"
//   QUORVANE_BENCH_LOCATION  the router location whose first frame counts
//                            ("/welcome" for first-frame, "/home-user" otherwise)
//   QUORVANE_BENCH_IDLE_SECONDS     idle time before the memory is read (10)
//   QUORVANE_BENCH_PEER             the user name of the chat to open ("bruno")
//   QUORVANE_BENCH_SCROLL_MESSAGES  older messages to scroll through (1000)
//   QUORVANE_BENCH_ARRIVAL_SHOWN    the objectName prefix of the chat's item
//                                   that shows once the arrival is drawn
//   QUORVANE_BENCH_SETTLE_SECONDS   time after it shows before the memory is read (3)
//   QUORVANE_BENCH_OTHER_PEER       the chat opened in between before the
//                                   peer's is opened again; none: no reopening
//   QUORVANE_BENCH_ARRIVAL_PREVIEW  for an arrival into a chat that is not open:
//                                   the start of the chat list's preview that
//                                   shows once the arrival is in the list
//   QUORVANE_BENCH_SENDER           the user name whose chat the arrival went
//                                   to, opened after it settled
//   QUORVANE_BENCH_PROFILE          for "long-texts": the user id whose profile opens
//   QUORVANE_BENCH_SEARCH           for "long-texts": what the user search types
//   QUORVANE_BENCH_MATCH            for "long-texts": the match id whose room
//                                   and dialog open
//   QUORVANE_BENCH_FLOOD_EVENTS     for "request-flood": the friend requests
//                                   that make the flood (2000)
struct ProbePlan {
    enum class Kind { firstFrame, idle, chatScroll, liveArrival, longTexts, requestFlood };

    Kind kind = Kind::firstFrame;
    QString location;
    int idleSeconds = 10;
    QString peer;
    int scrollMessages = 1000;
    QString arrivalShown;
    int settleSeconds = 3;
    QString otherPeer;
    QString arrivalPreview;
    QString sender;
    QString profile;
    QString search;
    QString match;
    int floodEvents = 2000;

    static ProbePlan fromEnvironment();
};
