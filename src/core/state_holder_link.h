#pragma once

class StateHolderBase;

// What a holder's running handlers keep of it. Handlers may outlive their holder
// (a coroutine waiting for a reply when the holder is deleted), so they reach it
// through this shared link, which the holder clears when it closes or goes away.
struct StateHolderLink {
    StateHolderBase *holder = nullptr;
    bool closed = false;
};
