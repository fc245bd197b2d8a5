#pragma once

#include <QList>
#include <QString>

// The update helper's word to the person while a new version has not shown
// its window: a desktop notification that the update is being checked,
// withdrawn once the start is settled either way, as is the notice that a
// second launch meanwhile showed. The desktop may have no
// notification service: then nothing is shown, and nothing fails.
class StartNotice {
public:
    StartNotice() = default;
    StartNotice(const StartNotice &) = delete;
    StartNotice &operator=(const StartNotice &) = delete;
    ~StartNotice();

    // A new version that is slow to show its window.
    void slowStart(const QString &version);
    // A start of the application while the helper still waits for that one,
    // in place of the notice of such a start before (`replaces`, 0 for
    // none); answers its id, 0 when none was shown.
    static uint startedDuringCheck(const QString &version, uint replaces);
    // A notice another process showed that this one withdraws too.
    void adopt(uint id);
    bool shown() const { return m_id != 0; }
    // Withdraws the notices, the adopted ones included.
    void withdraw();
    // Withdraws the notice of that id (0: none) that another process showed.
    static void withdrawShown(uint id);

private:
    static uint notify(const QString &body, uint replaces = 0);
    static void close(uint id);

    uint m_id = 0;
    QList<uint> m_adopted;
    QList<uint> m_withdrawn;
};
