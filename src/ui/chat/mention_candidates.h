#pragma once

#include "cache/records/user_data.h"

#include <QCoroTask>
#include <QObject>
#include <QStringList>
#include <QVariantList>
#include <QVariantMap>
#include <QtQml/qqmlregistration.h>

#include <functional>
#include <memory>

class LiveEventSubscription;

// The users a match-chat message can mention: loaded from the cache (the
// missing ones fetched from the service) when the field first shows and again
// whenever the match's players change, the newest list winning; and the
// suggestions for the word at the cursor. A failed first load leaves the field
// without suggestions and is tried again at the next "@" typed or when the
// live channel connects; a failed later load keeps the candidates it had.
class MentionCandidates : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QStringList candidateIds READ candidateIds WRITE setCandidateIds NOTIFY candidateIdsChanged)
    Q_PROPERTY(Status status READ status NOTIFY statusChanged)
    // The loaded candidates' user names, the words a mention in the field may name.
    Q_PROPERTY(QStringList usernames READ usernames NOTIFY candidatesChanged)

public:
    enum Status { Loading, Failed, Loaded };
    Q_ENUM(Status)

    // One candidate: "id", "display" (user name), "full_name" (name), "photo" (thumb).
    using Candidate = QVariantMap;
    using Loader = std::function<QCoro::Task<QList<UserData>>(QStringList)>;
    // Follows one bus event of the live channel; none when there is no channel.
    using Subscriber = std::function<std::unique_ptr<LiveEventSubscription>(const QString &)>;

    explicit MentionCandidates(QObject *parent = nullptr);
    MentionCandidates(Loader loader, Subscriber subscriber, QObject *parent);
    ~MentionCandidates() override;

    QStringList candidateIds() const { return m_ids; }
    // Every new list loads; the candidates loaded before stay until it has.
    void setCandidateIds(const QStringList &ids);
    Status status() const { return m_status; }
    QList<Candidate> candidates() const { return m_candidates; }
    QStringList usernames() const;

    // The word that ends at the cursor; words are separated by white space.
    static QString wordAt(const QString &text, int cursor);
    // The candidates whose lower-case user name contains the word in lower case
    // with every "@" removed, but not one whose user name equals it; "@" alone
    // lists all. Empty unless the word holds "@".
    static QList<Candidate> matching(const QList<Candidate> &candidates, const QString &word);

    Q_INVOKABLE QVariantList suggestions(const QString &text, int cursor) const;
    // The field's text changed; one more "@" than before asks again after a failure.
    Q_INVOKABLE void edited(const QString &text);
    // Replaces the word at the cursor with "@", the user name and a space:
    // {"text", "cursor"} with the cursor after that space.
    // A QVariant so that views read its keys without a declared type.
    Q_INVOKABLE static QVariant choose(const QString &text, int cursor, const QString &username);

signals:
    void candidateIdsChanged();
    void statusChanged();
    void candidatesChanged();

private:
    void startLoading();
    QCoro::Task<> load(QStringList ids, quint64 generation);
    void retry();
    void setStatus(Status status);

    Loader m_loader;
    std::unique_ptr<LiveEventSubscription> m_connected;
    QStringList m_ids;
    qsizetype m_mentionSigns = 0;
    bool m_started = false;
    // Counts the lists asked for; only the newest one's answer is shown.
    quint64 m_generation = 0;
    Status m_status = Loading;
    QList<Candidate> m_candidates;
};
