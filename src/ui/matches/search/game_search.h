#pragma once

#include <QCoroTask>
#include <QObject>
#include <QQmlParserStatus>
#include <QString>
#include <QVariantList>
#include <QVariantMap>
#include <QtQml/qqmlregistration.h>

// The game search of a platform, shared by the create-match wizard's game step
// and the game search page. With an empty text it shows the service's
// recommendations; otherwise it searches the games database once typing has
// paused: every edit adds one pending edit and starts its own one-second timer,
// each timer takes one off and rebuilds, and only a rebuild that finds none
// pending sends the search. Every rebuild asks again (nothing is cached), and
// only the newest rebuild's reply is shown. Failed recommendations wait for
// a retry.
class GameSearch : public QObject, public QQmlParserStatus {
    Q_OBJECT
    QML_ELEMENT
    Q_INTERFACES(QQmlParserStatus)
    // The games-database platform id.
    Q_PROPERTY(int platformId READ platformId WRITE setPlatformId NOTIFY platformIdChanged)
    // The game search page writes every edit to the debug output.
    Q_PROPERTY(bool writesEdits READ writesEdits WRITE setWritesEdits NOTIFY writesEditsChanged)
    Q_PROPERTY(QString text READ text NOTIFY textChanged)
    Q_PROPERTY(int pendingEdits READ pendingEdits NOTIFY pendingEditsChanged)
    Q_PROPERTY(Area area READ area NOTIFY areaChanged)
    Q_PROPERTY(Outcome recommendationsOutcome READ recommendationsOutcome NOTIFY recommendationsChanged)
    // Each a minimal game: "_id", "name", "background", "slug", "gameId".
    Q_PROPERTY(QVariantList recommendations READ recommendations NOTIFY recommendationsChanged)
    Q_PROPERTY(Outcome resultsOutcome READ resultsOutcome NOTIFY resultsChanged)
    // Each a games-database hit: "name", "id", "background_image".
    Q_PROPERTY(QVariantList results READ results NOTIFY resultsChanged)
    // The translation key of an empty result list: a hint for short texts.
    Q_PROPERTY(QString emptyResultsKey READ emptyResultsKey NOTIFY resultsChanged)

public:
    enum Area { Recommendations, Results, Nothing };
    Q_ENUM(Area)
    enum Outcome { Waiting, Failed, Listed, Empty };
    Q_ENUM(Outcome)

    static constexpr int pauseMs = 1000;
    // Texts up to this length that find nothing get the "type more" hint.
    static constexpr int hintLength = 3;

    explicit GameSearch(QObject *parent = nullptr);

    int platformId() const { return m_platformId; }
    void setPlatformId(int platformId);
    bool writesEdits() const { return m_writesEdits; }
    void setWritesEdits(bool writesEdits);
    QString text() const { return m_text; }
    int pendingEdits() const { return m_pendingEdits; }
    Area area() const { return m_area; }
    Outcome recommendationsOutcome() const { return m_recommendationsOutcome; }
    QVariantList recommendations() const { return m_recommendations; }
    Outcome resultsOutcome() const { return m_resultsOutcome; }
    QVariantList results() const { return m_results; }
    QString emptyResultsKey() const;

    // Every change of the field's text.
    Q_INVOKABLE void edit(const QString &text);
    // Hands the recommendation over as a games-database game: its "gameId" as "id".
    Q_INVOKABLE void chooseRecommendation(int index);
    Q_INVOKABLE void chooseResult(int index);
    // Asks for failed recommendations again while the field is empty.
    Q_INVOKABLE void retryRecommendations();

    // The first build, once QML has set the platform.
    void start();
    void classBegin() override {}
    void componentComplete() override { start(); }

signals:
    void platformIdChanged();
    void writesEditsChanged();
    void textChanged();
    void pendingEditsChanged();
    void areaChanged();
    void recommendationsChanged();
    void resultsChanged();
    // A games-database game: "name", "id", "background_image".
    void gameChosen(const QVariantMap &game);

private:
    void pauseEnded();
    void rebuild();
    void setArea(Area area);
    QCoro::Task<> loadRecommendations(int build, int platformId);
    QCoro::Task<> search(int build, int platformId, QString text);

    int m_platformId = 0;
    bool m_writesEdits = false;
    QString m_text;
    int m_pendingEdits = 0;
    // Counts rebuilds; a reply is shown only when it belongs to the latest one.
    int m_build = 0;
    Area m_area = Recommendations;
    Outcome m_recommendationsOutcome = Waiting;
    QVariantList m_recommendations;
    Outcome m_resultsOutcome = Waiting;
    QVariantList m_results;
};
