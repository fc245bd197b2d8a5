#pragma once

#include "updater/controller/desktop_updater_controller.h"

// The controller's download of the release its check chose, verified and
// staged for the hand-off. Owned by the controller, whose state it changes;
// after each wait it goes on only while the controller lives.
class UpdateStageRoad {
public:
    explicit UpdateStageRoad(DesktopUpdaterController &controller);

    QCoro::Task<> downloadUpdate();

private:
    QCoro::Task<> runDownload();

    DesktopUpdaterController &m_controller;
};
