#pragma once

#include <QString>

// The update helper's word to the person while a new version has not shown
// its window: a desktop notification that the update is being checked,
// withdrawn once the start is settled either way. The desktop may have no
// notification service: then nothing is shown, and nothing fails.
class StartNotice {
public:
    StartNotice() = default;
    StartNotice(const StartNotice &) = delete;
    StartNotice &operator=(const StartNotice &) = delete;
    ~StartNotice();

    // A new version that is slow to show its window.
    void slowStart(const QString &version);
    // A start of the application while the helper still waits for that one.
    static void startedDuringCheck(const QString &version);
    bool shown() const { return m_id != 0; }
    void withdraw();

private:
    static uint notify(const QString &body);

    uint m_id = 0;
};
