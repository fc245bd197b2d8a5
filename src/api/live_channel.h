#pragma once

// The live event channel as the services that start it see it. The channel
// class of the live layer implements it and registers itself in
// SessionServices.
class LiveChannel {
public:
    virtual ~LiveChannel() = default;
    // Returns at once; the channel runs its start on its own (an already
    // running channel only logs a warning) and never fails towards the caller.
    virtual void start() = 0;
};
