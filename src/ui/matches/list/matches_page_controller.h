#pragma once

#include "models/enumerations.h"
#include "ui/components/paging_zone.h"

#include <QAbstractItemModel>
#include <QObject>
#include <QtQml/qqmlregistration.h>

class MatchesBloc;

// The match list page over MatchesBloc: decides what the list body shows, loads
// the selected tab while it is still initial (and, when the page opens, when its
// last load failed), pages at 90 % of a scrollable
// extent and starts afresh whenever the holder has no tabs (a reset after a
// match was created). While a logout runs it asks for nothing, so that nothing
// of the user who leaves is loaded back. It makes no requests of its own.
class MatchesPageController : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QAbstractItemModel *matches READ matches CONSTANT)
    Q_PROPERTY(int selectedType READ selectedType NOTIFY changed)
    Q_PROPERTY(Body body READ body NOTIFY changed)
    // A spinner under the cards: more pages may follow.
    Q_PROPERTY(bool morePages READ morePages NOTIFY changed)
    // The page's scroll position goes here: the cards are laid out by hand.
    Q_PROPERTY(PagingZone *paging READ paging CONSTANT)

public:
    enum Body { Spinner, NoMatches, Cards, LoadingError, CardsWithError };
    Q_ENUM(Body)

    explicit MatchesPageController(QObject *parent = nullptr);
    MatchesPageController(MatchesBloc &matches, QObject *parent);

    QAbstractItemModel *matches() const;
    int selectedType() const;
    Body body() const;
    // What the body shows for the selected tab's status and whether it holds no match.
    static Body bodyFor(BlocStatus status, bool empty);
    bool morePages() const;
    PagingZone *paging() const { return m_paging; }

    // A segment of the filter: all 0, created 1, joined 2.
    Q_INVOKABLE void selectType(int type);
    // A released pull from the top edge.
    Q_INVOKABLE void refresh();
    Q_INVOKABLE void openMatch(const QString &matchId);

signals:
    void changed();

private:
    void follow();

    MatchesBloc &m_matches;
    PagingZone *m_paging;
};
