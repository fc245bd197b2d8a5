#pragma once

#include <QCoroTask>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QTimer>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

#include "state/matches/match_users_cubit.h"

// The match form's partner search. Typing restarts a 500 ms timer; when it
// fires the service is asked for users who can be invited. Only the reply to
// the newest search is applied (a slow reply to an older text is dropped), and
// only it ends the busy state; a reply with hits asks the view to scroll them
// into sight. Choosing a hit invites that user unless a user
// with the same id is already invited; either way the search clears. The
// invited list lives in MatchUsersCubit and is emptied when the search goes.
class PartnerSearch : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QString text READ text NOTIFY textChanged)
    // A search is pending or running.
    Q_PROPERTY(bool searching READ searching NOTIFY searchingChanged)
    // The hits of the newest completed search, each a user's object
    // ("_id", "name", "thumb", "username").
    Q_PROPERTY(QVariantList results READ results NOTIFY resultsChanged)
    Q_PROPERTY(bool showsResults READ showsResults NOTIFY panelsChanged)
    Q_PROPERTY(bool showsInvited READ showsInvited NOTIFY panelsChanged)

public:
    static constexpr int pauseMs = 500;

    explicit PartnerSearch(QObject *parent = nullptr);
    PartnerSearch(MatchUsersCubit &invited, QObject *parent);
    ~PartnerSearch() override;

    QString text() const { return m_text; }
    bool searching() const { return m_searching; }
    QVariantList results() const { return m_results; }
    bool showsResults() const;
    bool showsInvited() const;

    // Every change of the field's text.
    Q_INVOKABLE void changeText(const QString &text);
    Q_INVOKABLE void clearSearch();
    Q_INVOKABLE void select(int index);
    Q_INVOKABLE void removeInvited(int index);

signals:
    void textChanged();
    void searchingChanged();
    void resultsChanged();
    void panelsChanged();
    // The field shows the search's text again (after a clear).
    void fieldReset();
    // A search's reply brought hits: the view scrolls them into sight.
    void resultsArrived();

private:
    QCoro::Task<> search(int serial, QString text);
    void setSearching(bool searching);
    void setResults(QVariantList results);

    // The holder outlives every search, except at the very end of the process.
    QPointer<MatchUsersCubit> m_invited;
    QTimer m_timer;
    QString m_text;
    bool m_searching = false;
    QVariantList m_results;
    // Counts searches and clears; a reply counts only when its number is the latest.
    int m_serial = 0;
};
