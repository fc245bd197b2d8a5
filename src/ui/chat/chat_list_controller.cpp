/*
 * Feeds the chats list pane from the shared chat holder: the model, the view state to draw, and
 * the row that matches an open conversation. The state is not stored; a change of the holder only
 * emits viewChanged, and the next read works it out from the load status and the row count. An
 * entry's user map goes through chatUserOf to become the selection, which rowOf later matches back
 * to a row by user id.
 */
#include "ui/chat/chat_list_controller.h"

#include "models/user.h"
#include "shell/service_locator.h"
#include "state/chats/chats_bloc.h"
#include "ui/chat/direct_chat_controller.h"

#include <QJSValue>

ChatListController::ChatListController(QObject *parent)
    : ChatListController(ServiceLocator::instance().get<ChatsBloc>(), parent)
{
}

ChatListController::ChatListController(ChatsBloc &chats, QObject *parent)
    : QObject(parent)
    , m_chats(&chats)
{
    connect(m_chats, &StateHolderBase::stateChanged, this, &ChatListController::viewChanged);
}

QAbstractItemModel *ChatListController::chats() const
{
    return m_chats->usersChats();
}

ChatListController::View ChatListController::view() const
{
    return viewFor(m_chats->status(), m_chats->usersChats()->rowCount() == 0);
}

ChatListController::View ChatListController::viewFor(BlocStatus status, bool empty)
{
    switch (status) {
    case BlocStatus::initial:
        return Spinner;
    case BlocStatus::success:
        return empty ? Empty : Entries;
    case BlocStatus::failure:
        // Rows already held win over a failed load: with 3 chats the pane keeps showing them, with
        // none it shows Failed.
        return empty ? Failed : Entries;
    }
    return Spinner;
}

void ChatListController::start()
{
    if (m_chats->status() == BlocStatus::success)
        return;
    m_chats->fetch();
    m_chats->watch();
}

int ChatListController::rowOf(const QVariant &selection) const
{
    // A script object from QML comes wrapped.
    const QVariant value = selection.metaType() == QMetaType::fromType<QJSValue>()
                               ? selection.value<QJSValue>().toVariant()
                               : selection;
    const std::optional<ChatUser> user = DirectChatController::chatUserOf(value);
    if (!user)
        return -1;
    const QString id = user->id;
    const QAbstractItemModel *model = m_chats->usersChats();
    const int userRole = model->roleNames().key(QByteArrayLiteral("user"), -1);
    // A ChatUser value gets through DirectChatController::chatUserOf even with an empty id, which
    // would otherwise equal the empty string read from an entry without one.
    for (int row = 0; !id.isEmpty() && row < model->rowCount(); ++row) {
        if (model->data(model->index(row, 0), userRole).toMap().value(QStringLiteral("id")).toString() == id)
            return row;
    }
    return -1;
}

QVariant ChatListController::chatUserOf(const QVariantMap &user)
{
    ChatUser chatUser;
    chatUser.id = user.value(QStringLiteral("id")).toString();
    chatUser.name = user.value(QStringLiteral("name")).toString();
    chatUser.thumb = user.value(QStringLiteral("thumb")).toString();
    chatUser.username = user.value(QStringLiteral("username")).toString();
    return QVariant::fromValue(chatUser);
}
