/*
 * Serves the room's entries as a flat list of tile rows and turns each new list into row
 * operations. setEntries first removes the rows whose key is gone, then walks the new list in
 * order, inserting, moving or updating one row at a time. Every row change is announced to the
 * views as it happens. What a row shows is not stored: data derives it from the entry when asked.
 */
#include "ui/call/participant_tile_model.h"

#include "ui/call/participant_tile_look.h"

namespace {

// A participant with sid "PA1" who has both a camera and a screen tile gets "PA1:camera" and
// "PA1:screen". Every type other than a screen share takes the camera ending.
QString keyOf(const ParticipantTrack &entry)
{
    return entry.participant.sid + (entry.type == ParticipantTrackType::kScreenShare
                                        ? QStringLiteral(":screen")
                                        : QStringLiteral(":camera"));
}

} // namespace

int ParticipantTileModel::rowCount(const QModelIndex &parent) const
{
    // A valid parent is a row, and rows have no children in a flat list.
    return parent.isValid() ? 0 : static_cast<int>(m_entries.size());
}

QVariant ParticipantTileModel::data(const QModelIndex &index, int role) const
{
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
        return {};
    const ParticipantTrack &entry = m_entries.at(index.row());
    // The look is built again for each role a view reads, so ParticipantTileLook::of has to stay
    // cheap.
    const ParticipantTileLook look = ParticipantTileLook::of(entry);
    switch (role) {
    case KeyRole:
        return keyOf(entry);
    case ParticipantSidRole:
        return entry.participant.sid;
    case IdentityRole:
        return entry.participant.identity;
    case NameRole:
        return entry.participant.name;
    case IsLocalRole:
        return look.isLocal;
    case IsScreenShareRole:
        return look.isScreenShare;
    case SpeakingBorderRole:
        return look.speakingBorder;
    case ShowsVideoRole:
        return look.showsVideo;
    case VideoSidRole:
        return look.videoSid;
    case HasVideoPublicationRole:
        return look.hasVideoPublication;
    case VideoSubscriptionRole:
        // QML receives the enum's number, so reordering Subscription would change what delegates
        // see.
        return static_cast<int>(look.videoSubscription);
    case AudioSidRole:
        return look.audioSid;
    case HasAudioPublicationRole:
        return look.hasAudioPublication;
    case AudioSubscriptionRole:
        return static_cast<int>(look.audioSubscription);
    case AudioAvailableRole:
        return look.audioAvailable;
    case ShowsWaveformRole:
        return look.showsWaveform;
    case EncryptedRole:
        return look.encrypted;
    case QualityRole:
        return static_cast<int>(look.quality);
    default:
        return {};
    }
}

QHash<int, QByteArray> ParticipantTileModel::roleNames() const
{
    return {{KeyRole, "key"},
            {ParticipantSidRole, "participantSid"},
            {IdentityRole, "identity"},
            {NameRole, "participantName"},
            {IsLocalRole, "isLocal"},
            {IsScreenShareRole, "isScreenShare"},
            {SpeakingBorderRole, "speakingBorder"},
            {ShowsVideoRole, "showsVideo"},
            {VideoSidRole, "videoSid"},
            {HasVideoPublicationRole, "hasVideoPublication"},
            {VideoSubscriptionRole, "videoSubscription"},
            {AudioSidRole, "audioSid"},
            {HasAudioPublicationRole, "hasAudioPublication"},
            {AudioSubscriptionRole, "audioSubscription"},
            {AudioAvailableRole, "audioAvailable"},
            {ShowsWaveformRole, "showsWaveform"},
            {EncryptedRole, "encrypted"},
            {QualityRole, "quality"}};
}

// Searches from a given row because setEntries has already settled the rows before it. Gives -1
// when the key is not there.
int ParticipantTileModel::rowOfKey(const QString &key, int from) const
{
    for (int row = from; row < m_entries.size(); ++row) {
        if (keyOf(m_entries.at(row)) == key)
            return row;
    }
    return -1;
}

void ParticipantTileModel::setEntries(const QList<ParticipantTrack> &entries)
{
    const int before = rowCount();
    QSet<QString> kept;
    for (const ParticipantTrack &entry : entries)
        kept.insert(keyOf(entry));
    // Runs from the last row up, so a removal does not shift the rows still to be checked.
    for (int row = rowCount() - 1; row >= 0; --row) {
        if (!kept.contains(keyOf(m_entries.at(row)))) {
            beginRemoveRows({}, row, row);
            m_entries.removeAt(row);
            endRemoveRows();
        }
    }
    // After each pass, rows 0 to target match the new list. From A, B, C to C, A, D: B was removed
    // above, C moves from row 1 to 0, A is already in place at 1, and D is inserted at 2.
    for (int target = 0; target < entries.size(); ++target) {
        const ParticipantTrack &entry = entries.at(target);
        const int found = rowOfKey(keyOf(entry), target);
        if (found < 0) {
            beginInsertRows({}, target, target);
            m_entries.insert(target, entry);
            endInsertRows();
            continue;
        }
        if (found != target) {
            // The search began at target, so a move only goes upward. That is why target fits both
            // beginMoveRows, which wants the row to insert before, and QList::move, which wants
            // the final index.
            beginMoveRows({}, found, found, {}, target);
            m_entries.move(found, target);
            endMoveRows();
        }
        if (!(m_entries.at(target) == entry)) {
            m_entries[target] = entry;
            emit dataChanged(index(target), index(target));
        }
    }
    // Compares the net count: one removal and one insertion in the same call leave it unchanged
    // and send no signal.
    if (rowCount() != before)
        emit countChanged();
}
