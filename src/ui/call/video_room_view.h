#pragma once

#include "ui/call/participant_tile_model.h"

#include <QObject>
#include <QPointer>
#include <QtQml/qqmlregistration.h>

class LivekitBloc;

// The video room's split of the holder's tiles: the main tile is the first
// remote entry; the preview column holds the first local entry, then every
// remote entry after the first. Tiles follow participant changes at once.
class VideoRoomView : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(ParticipantTileModel *mainTile READ mainTile CONSTANT)
    Q_PROPERTY(ParticipantTileModel *previewTiles READ previewTiles CONSTANT)
    Q_PROPERTY(bool waitingForParticipants READ waitingForParticipants NOTIFY tilesChanged)

public:
    explicit VideoRoomView(QObject *parent = nullptr);

    ParticipantTileModel *mainTile() { return &m_main; }
    ParticipantTileModel *previewTiles() { return &m_previews; }
    bool waitingForParticipants() const { return m_main.rowCount() == 0; }

    // The remote menus' actions; failures show nothing.
    Q_INVOKABLE void setSubscribed(const QString &participantSid, const QString &publicationSid,
                                   bool subscribed);
    Q_INVOKABLE void setPreferredFps(const QString &participantSid, const QString &publicationSid, int fps);
    Q_INVOKABLE void setPreferredQuality(const QString &participantSid, const QString &publicationSid,
                                         const QString &quality);

signals:
    void tilesChanged();

private:
    void refresh();

    QPointer<LivekitBloc> m_holder;
    ParticipantTileModel m_main;
    ParticipantTileModel m_previews;
};
