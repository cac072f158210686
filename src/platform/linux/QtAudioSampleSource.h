#pragma once

#include "platform/AudioSampleSource.h"

#include <QAudioDevice>
#include <QAudioFormat>

#include <memory>

class QAudioSource;
class QIODevice;

// A capture stream from the default input through Qt Multimedia (PulseAudio or PipeWire here).
class QtAudioSampleSource final : public AudioSampleSource {
    Q_OBJECT

public:
    QtAudioSampleSource(const QAudioDevice& device, const QAudioFormat& format);
    ~QtAudioSampleSource() override;

    bool prepare() override;
    bool start() override;
    void stop() override;
    bool isActive() const override;

private:
    void readAvailable();
    void handleStateChange();

    QAudioDevice m_device;
    QAudioFormat m_format;
    std::unique_ptr<QAudioSource> m_source;
    QIODevice* m_stream = nullptr;
    bool m_active = false;
};

// Streams from QMediaDevices' default input; no stream when there is none.
class QtAudioSampleSourceFactory final : public AudioSampleSourceFactory {
public:
    std::unique_ptr<AudioSampleSource> create(int sampleRate, int channelCount) override;
};
