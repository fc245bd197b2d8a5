#pragma once

#include "live/live_commands.h"

// The live channel's commands for a view's action. A command that fails goes
// to the handler of uncaught errors instead of into QML.
LiveCommands liveCommands();
