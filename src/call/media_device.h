#pragma once

#include <QList>
#include <QString>
#include <QVariantMap>

// One capture or playback device as the room client describes it.
struct MediaDevice {
    static inline const QString videoInput = QStringLiteral("videoinput");
    static inline const QString audioInput = QStringLiteral("audioinput");
    static inline const QString audioOutput = QStringLiteral("audiooutput");

    QString deviceId;
    // Shown to the user.
    QString label;
    // videoInput, audioInput or audioOutput.
    QString kind;

    // {"deviceId", "label", "kind"}, for QML.
    QVariantMap toVariantMap() const;
    bool operator==(const MediaDevice &) const = default;
};

// The devices of one kind, in the listed order.
QList<MediaDevice> devicesOfKind(const QList<MediaDevice> &devices, const QString &kind);
