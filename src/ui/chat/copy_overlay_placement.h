#pragma once

#include <QObject>
#include <QPointF>
#include <QSizeF>
#include <QtQml/qqmlregistration.h>

// Where a bubble's copy button opens, kept inside the window.
class CopyOverlayPlacement : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON

public:
    enum Bubble { OwnDirect, OtherDirect, OwnMatch, OtherMatch };
    Q_ENUM(Bubble)

    using QObject::QObject;

    // `bubbleLeft` and `bubbleWidth` are the bubble's box with its outer margin in
    // window coordinates (a width of 0 or less: not measured yet); `tapY` the
    // tap's window y; `columnLeft` and `columnWidth` the message column's span in
    // window coordinates (a width of 0 or less: the whole window). x ends within
    // [the column's left + 8, the bubble's clamp], y within [8, height − 60]; the
    // clamp never lets a button of `buttonWidth` reach past the column's right
    // edge less 8 (the other user's direct bubble alone would allow width − 40),
    // so the button never lies over what stands beside the column (the side menu).
    Q_INVOKABLE static QPointF place(Bubble bubble, double bubbleLeft, double bubbleWidth, double tapY,
                                     const QSizeF &window, double columnLeft, double columnWidth,
                                     double buttonWidth);
};
