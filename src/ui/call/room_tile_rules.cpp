/*
 * Passes each call on to the badge and waveform rules, so QML and C++ share one definition. Change
 * a rule there, not here.
 */
#include "ui/call/room_tile_rules.h"

#include "ui/call/participant_tile_look.h"
#include "ui/call/sound_waveform.h"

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
