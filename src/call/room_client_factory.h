#pragma once

#include <memory>

class RoomClient;

// Makes the room client of one join; the client and everything it runs end
// with the last reference to it.
class RoomClientFactory {
public:
    virtual ~RoomClientFactory() = default;
    virtual std::shared_ptr<RoomClient> create() = 0;
};
