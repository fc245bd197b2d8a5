/*
 * Copies a match from the service model into a partial update ready for the cache.
 */
#include "cache/records/match_converter.h"

MatchCompanion matchToCompanion(const Match &match)
{
    // All slots start absent, so a new match field goes unwritten until it is assigned here.
    MatchCompanion record;
    record.id = match.id;
    record.game = match.game;
    record.title = match.title;
    record.platform = match.platform;
    // Both this date and createdAt are converted to local time first.
    record.date = match.date.toLocal();
    record.user = match.user;
    record.description = match.description;
    record.duration = match.duration;
    record.private_ = match.isPrivate;
    record.tournament = match.tournament;
    record.status = match.status;
    record.joined = match.joined;
    record.inviteds = match.inviteds;
    record.blockedUsers = match.blockedUsers;
    record.createdAt = match.createdAt.toLocal();
    record.lanEnabled = match.lanEnabled;
    return record;
}
