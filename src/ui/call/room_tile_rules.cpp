#include "ui/room/room_tile_rules.h"

#include "ui/room/participant_tile_look.h"
#include "ui/room/sound_waveform.h"

bool RoomTileRules::compactBadge(double width)
{
    return ParticipantBadgeRules::compact(width);
}

double RoomTileRules::barHeight(double level)
{
    return SoundWaveform::barHeight(level);
}

QString RoomTileRules::badgeTitle(const QString &userName, const QString &participantName,
                                  const QString &identity)
{
    return ParticipantBadgeRules::title(userName, participantName, identity);
}

QString RoomTileRules::badgeHandle(bool userKnown, const QString &username)
{
    return ParticipantBadgeRules::handle(userKnown, username);
}
