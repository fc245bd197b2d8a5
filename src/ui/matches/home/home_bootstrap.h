#pragma once

#include <QCoroTask>
#include <QObject>
#include <QtQml/qqmlregistration.h>

#include <exception>

class PlatformGamesBloc;

// The signed-in home's bootstrap: fetches the profile, hands it to the user
// holder (while the request runs, the last known profile stands in for it and
// the session's loads start at once), starts the notification and chat-list live queries (their first loads
// and the platform list only while those are still initial or empty) and reports
// the run's progress to the page. The page waits for a run at most `limitMs`;
// the run itself goes on after that and may still send events, alert or sign out.
// A refused profile (401, 403) signs out and leads to "/login"; any other failure
// shows the network-error alert while the page shows (a home covered by another
// page ends in its retry view without alerting over that page). A run that a
// logout overtakes ends as failed without a request, an event or an alert after
// the logout began.
// "Still on screen" is this object existing.
class HomeBootstrap : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(Progress progress READ progress NOTIFY progressChanged)
    Q_PROPERTY(int limitMs READ limitMs WRITE setLimitMs NOTIFY limitMsChanged)
    // What the page shows, from the progress and the platform list.
    Q_PROPERTY(Content content READ content NOTIFY contentChanged)
    // Whether the page shows (not covered by another page).
    Q_PROPERTY(bool shown MEMBER m_shown NOTIFY shownChanged)

public:
    // running: the newest run is being waited for; succeeded: it produced the
    // user; failed: it failed, was refused or passed the limit.
    enum Progress { Idle, Running, Succeeded, Failed };
    Q_ENUM(Progress)

    // waiting: no platforms and no user yet (or a failed list), the run goes on;
    // retry: no platforms and the run or the list of platforms failed (refused,
    // failed or timed out); emptyMatches: platforms, none with a game;
    // carousels: one per platform with games (none while the list is loading
    // after a user).
    enum Content { Waiting, Retry, EmptyMatches, Carousels };
    Q_ENUM(Content)

    static constexpr int defaultLimitMs = 15000;

    explicit HomeBootstrap(QObject *parent = nullptr);
    HomeBootstrap(PlatformGamesBloc &platformGames, QObject *parent);

    Progress progress() const { return m_progress; }
    Content content() const;
    int limitMs() const { return m_limitMs; }
    void setLimitMs(int limitMs);

    // A new run that the page waits for from now on (the page's first run and the
    // retry button).
    Q_INVOKABLE void start();
    // Pull-to-refresh: empties the platform list, then a new run.
    Q_INVOKABLE void refresh();

signals:
    void progressChanged();
    void contentChanged();
    void limitMsChanged();
    void shownChanged();

private:
    QCoro::Task<> run(quint64 runNumber);
    QCoro::Task<> handleFailure(std::exception_ptr error, quint64 runNumber);
    void finish(quint64 runNumber, Progress outcome);
    void setProgress(Progress progress);

    PlatformGamesBloc &m_platformGames;
    Progress m_progress = Idle;
    int m_limitMs = defaultLimitMs;
    bool m_shown = true;
    // The run the page waits for; earlier runs no longer change the progress.
    quint64 m_runNumber = 0;
};
