#pragma once

// How a state holder feeds the events of one class to that class's handler.
enum class EventTransformer {
    // Every event starts its handler at once, also while earlier ones still run.
    concurrent,
    // An arriving event cancels the running handler of its class, then starts its own.
    restartable,
    // Leading-edge throttle, then drop while busy: an event passes when no throttle
    // window is open and opens one (StateHolderBase::throttleWindowMilliseconds, on
    // the holder's clock); events inside the window are discarded, with no trailing
    // delivery. A passed event starts its handler only when no handler of its class
    // is running on that holder, and is discarded otherwise.
    throttleDroppable,
};
