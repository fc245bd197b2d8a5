#pragma once

#include "models/enumerations.h"

#include <QAbstractItemModel>
#include <QObject>
#include <QVariant>
#include <QtQml/qqmlregistration.h>

class ChatsBloc;

// The chats page's list pane over the process-wide direct-chat holder: starts
// its loading while the holder is still initial or its last load failed, and
// tells the view which of its states to draw.
class ChatListController : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QAbstractItemModel *chats READ chats CONSTANT)
    Q_PROPERTY(View view READ view NOTIFY viewChanged)

public:
    enum View { Spinner, Empty, Failed, Entries };
    Q_ENUM(View)

    explicit ChatListController(QObject *parent = nullptr);
    ChatListController(ChatsBloc &chats, QObject *parent);

    QAbstractItemModel *chats() const;
    View view() const;
    // What the pane shows for the holder's status and whether it holds no chat.
    static View viewFor(BlocStatus status, bool empty);

    // The first show: fetch and follow when nothing has been asked yet or the
    // last load failed.
    Q_INVOKABLE void start();
    // The ChatUser an entry's "user" map stands for, as the selection and the
    // route's extra object carry it.
    Q_INVOKABLE static QVariant chatUserOf(const QVariantMap &user);
    // The row of the list whose other user is the selection's (a ChatUser or a
    // user map), or -1: the list's current row follows the open conversation.
    Q_INVOKABLE int rowOf(const QVariant &selection) const;

signals:
    void viewChanged();

private:
    ChatsBloc *m_chats;
};
