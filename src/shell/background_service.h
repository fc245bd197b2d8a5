#pragma once

class SocketsService;

// The locator's live event channel.
SocketsService &backgroundService();
