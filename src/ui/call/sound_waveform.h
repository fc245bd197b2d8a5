#pragma once

#include <QList>
#include <QMetaObject>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QtQml/qqmlregistration.h>

class LivekitBloc;

// The five bar heights of one shown audio track: each band level times 100,
// held between 8 and 100. Levels come from the room client as it reports
// them; a new track starts again at the lowest bars.
class SoundWaveform : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(
        QString publicationSid READ publicationSid WRITE setPublicationSid NOTIFY publicationSidChanged)
    Q_PROPERTY(QList<qreal> heights READ heights NOTIFY heightsChanged)

public:
    static constexpr int bars = 5;
    static constexpr qreal minimumHeight = 8;
    static constexpr qreal maximumHeight = 100;

    explicit SoundWaveform(QObject *parent = nullptr);

    QString publicationSid() const { return m_sid; }
    void setPublicationSid(const QString &sid);
    QList<qreal> heights() const;

    // The bar height of one band level.
    static qreal barHeight(qreal level);

signals:
    void publicationSidChanged();
    void heightsChanged();

private:
    void onBands(const QString &sid, const QList<double> &levels);
    void followRoom();

    QPointer<LivekitBloc> m_holder;
    QMetaObject::Connection m_bands;
    QString m_sid;
    QList<qreal> m_samples;
};
