#pragma once

#include "call/participant_track.h"

#include <QAbstractListModel>
#include <QtQml/qqmlregistration.h>

// Tiles of the video room, keyed by participant and tile type: a new list
// moves, inserts, removes and updates rows, so a shown tile (its video and
// waveform) stays when only its participant changed.
class ParticipantTileModel : public QAbstractListModel {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("made by the video room")
    Q_PROPERTY(int count READ rowCount NOTIFY countChanged)

public:
    enum Roles {
        KeyRole = Qt::UserRole + 1, // participant sid and tile type
        ParticipantSidRole,
        IdentityRole,
        NameRole,
        IsLocalRole,
        IsScreenShareRole,
        SpeakingBorderRole, // speaking, on a camera tile
        ShowsVideoRole,     // an unmuted video track is present
        VideoSidRole,
        HasVideoPublicationRole,
        VideoSubscriptionRole, // 0 not allowed, 1 unsubscribed, 2 subscribed
        AudioSidRole,
        HasAudioPublicationRole,
        AudioSubscriptionRole,
        AudioAvailableRole,
        ShowsWaveformRole,
        EncryptedRole,
        QualityRole, // 0 unknown, 1 lost, 2 poor, 3 good, 4 excellent
    };
    Q_ENUM(Roles)

    using QAbstractListModel::QAbstractListModel;

    int rowCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

    void setEntries(const QList<ParticipantTrack> &entries);
    const QList<ParticipantTrack> &entries() const { return m_entries; }

signals:
    void countChanged();

private:
    int rowOfKey(const QString &key, int from) const;

    QList<ParticipantTrack> m_entries;
};
