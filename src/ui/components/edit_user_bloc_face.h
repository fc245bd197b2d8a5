#pragma once

#include "state/user/edit_user_bloc.h"

#include <QQmlEngine>

// The profile page's upload holder, created by the page: `EditUserBloc { id: editUser }`.
struct EditUserBlocFace {
    Q_GADGET
    QML_FOREIGN(EditUserBloc)
    QML_NAMED_ELEMENT(EditUserBloc)
};
