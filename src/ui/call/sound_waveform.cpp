/*
 * Turns the room client's band levels into bar heights. A state change of the holder attaches
 * audioBands of its current room to onBands, which keeps the scaled levels of the shown track.
 * Samples are stored unclamped and held to the bar limits when heights is read.
 */
#include "ui/call/sound_waveform.h"

#include "call/livekit_bloc.h"
#include "shell/service_locator.h"

#include <algorithm>
#include <cmath>

SoundWaveform::SoundWaveform(QObject *parent)
    : QObject(parent)
    , m_holder(ServiceLocator::instance().find<LivekitBloc>())
    , m_samples(bars, 0)
{
    if (m_holder)
        connect(m_holder, &StateHolderBase::stateChanged, this, &SoundWaveform::followRoom);
    followRoom();
}

void SoundWaveform::followRoom()
{
    // Dropped first: without this, a state change in the same room would add a second connection
    // and run onBands twice per report.
    QObject::disconnect(m_bands);
    if (m_holder && m_holder->room())
        m_bands = connect(m_holder->room(), &RoomClient::audioBands, this, &SoundWaveform::onBands);
}

void SoundWaveform::setPublicationSid(const QString &sid)
{
    if (sid == m_sid)
        return;
    m_sid = sid;
    m_samples = QList<qreal>(bars, 0);
    emit publicationSidChanged();
    emit heightsChanged();
}

QList<qreal> SoundWaveform::heights() const
{
    QList<qreal> result;
    for (qreal sample : m_samples)
        result << std::clamp(sample, minimumHeight, maximumHeight);
    return result;
}

qreal SoundWaveform::barHeight(qreal level)
{
    const qreal sample = std::isfinite(level) ? level * 100 : 0;
    return std::clamp(sample, minimumHeight, maximumHeight);
}

void SoundWaveform::onBands(const QString &sid, const QList<double> &levels)
{
    if (sid != m_sid)
        return;
    // Missing bands stay 0 and extra ones are ignored. A level of 0.5 is stored as 50; 0.03 is
    // stored as 3 and read back as 8.
    QList<qreal> samples(bars, 0);
    for (int band = 0; band < bars && band < levels.size(); ++band)
        samples[band] = std::isfinite(levels.at(band)) ? levels.at(band) * 100 : 0;
    m_samples = samples;
    emit heightsChanged();
}
