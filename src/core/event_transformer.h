#pragma once

// How a state holder feeds the events of one class to that class's handler.
enum class EventTransformer {
    // Every event starts its handler at once, also while earlier ones still run.
    concurrent,
    // An arriving event cancels the running handler of its class, then starts its own.
    restartable,
    // Leading-edge throttle, then drop while busy. The throttle judges an event when it
    // is sent: it passes when no throttle window is open and opens one of
    // StateHolderBase::throttleWindowMilliseconds on the holder's clock, counted from
    // that moment whatever its handler does; events inside the window are discarded,
    // with no trailing delivery. When its turn comes, a passed event starts its handler
    // only if no handler of its class is running on that holder (one that was started
    // and has not completed, whatever it waits for), and is discarded otherwise.
    throttleDroppable,
    // The same leading-edge throttle, with one trailing delivery: an event sent inside
    // an open window while no handler of its class runs is kept, the latest replacing
    // (and dropping) an earlier one, and sent when the window closes, opening a new
    // one. A handler of its class that runs when it is sent, or starts before it goes
    // out, answers it: it is dropped, as the busy rule would. For the loads whose last
    // ask must not be lost, such as the next page of a list that rests at its end.
    throttleKeepingLatest,
    // Drop while busy, without a throttle window: when its turn comes, an event starts
    // its handler only if no handler of its class is running on that holder, and is
    // discarded otherwise. Nothing is dropped merely for arriving soon after another.
    droppable,
};
