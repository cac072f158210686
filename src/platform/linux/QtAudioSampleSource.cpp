/*
 * Captures Int16 audio from a Qt Multimedia input device and emits it in whole frames. prepare()
 * builds the QAudioSource once, after checking that the device takes the format. start() opens the
 * source's QIODevice and reads it on readyRead, and stop() drains what is already buffered before
 * closing. A stop that comes with an error ends the capture and emits failed with a reason. The
 * factory picks the default input when the source is created.
 */
#include "platform/linux/QtAudioSampleSource.h"

#include <QAudioSource>
#include <QIODevice>
#include <QMediaDevices>

namespace {

// About 20 ms of buffering between the sound server and us keeps the start quick and the level
// meter live without waking the main thread too often.
constexpr int bufferMilliseconds = 20;

} // namespace

QtAudioSampleSource::QtAudioSampleSource(const QAudioDevice& device, const QAudioFormat& format)
    : m_device(device)
    , m_format(format)
{
}

QtAudioSampleSource::~QtAudioSampleSource()
{
    stop();
}

bool QtAudioSampleSource::prepare()
{
    if (m_source)
        return true;
    if (m_device.isNull() || !m_device.isFormatSupported(m_format))
        return false;
    m_source = std::make_unique<QAudioSource>(m_device, m_format);
    // bytesForDuration takes microseconds, so 20 ms is passed as 20000; at 48000 Hz stereo Int16
    // (4 bytes a frame) that is 960 frames, 3840 bytes.
    m_source->setBufferSize(m_format.bytesForDuration(bufferMilliseconds * 1000));
    connect(m_source.get(), &QAudioSource::stateChanged, this, &QtAudioSampleSource::handleStateChange);
    return true;
}

bool QtAudioSampleSource::start()
{
    if (m_active)
        return true;
    if (!prepare())
        return false;
    m_stream = m_source->start();
    // A device handed back together with an error still counts as a failure; the source is stopped
    // and m_active stays false, so start() can be tried again.
    if (!m_stream || m_source->error() != QAudio::NoError) {
        m_stream = nullptr;
        m_source->stop();
        return false;
    }
    m_active = true;
    connect(m_stream, &QIODevice::readyRead, this, &QtAudioSampleSource::readAvailable);
    return true;
}

void QtAudioSampleSource::stop()
{
    if (!m_active)
        return;
    // Whatever the server has already handed over still belongs to the recording.
    readAvailable();
    // m_active is cleared before the source stops, so the state change that the stop causes is
    // ignored by handleStateChange.
    m_active = false;
    if (m_stream)
        disconnect(m_stream, nullptr, this, nullptr);
    m_stream = nullptr;
    m_source->stop();
}

bool QtAudioSampleSource::isActive() const
{
    return m_active;
}

void QtAudioSampleSource::readAvailable()
{
    if (!m_active || !m_stream)
        return;
    QByteArray data = m_stream->readAll();
    const int frameBytes = m_format.bytesPerFrame();
    // A trailing partial frame is dropped: 10 bytes with 4-byte frames emit 8.
    if (frameBytes > 0)
        data.truncate(data.size() - data.size() % frameBytes);
    if (!data.isEmpty())
        emit samplesCaptured(data);
}

void QtAudioSampleSource::handleStateChange()
{
    if (!m_active || !m_source)
        return;
    const QAudio::Error error = m_source->error();
    // Only a stop with an error is a failure; any other state, or a stop without an error, is
    // ignored.
    if (m_source->state() != QAudio::StoppedState || error == QAudio::NoError)
        return;
    m_active = false;
    if (m_stream)
        disconnect(m_stream, nullptr, this, nullptr);
    m_stream = nullptr;
    QString reason;
    switch (error) {
    case QAudio::OpenError:
        reason = QStringLiteral("the audio input could not be opened");
        break;
    case QAudio::IOError:
        reason = QStringLiteral("reading from the audio input failed");
        break;
    case QAudio::UnderrunError:
        reason = QStringLiteral("the audio input ran dry");
        break;
    case QAudio::FatalError:
    case QAudio::NoError:
        reason = QStringLiteral("the audio input stopped");
        break;
    }
    emit failed(reason);
}

std::unique_ptr<AudioSampleSource> QtAudioSampleSourceFactory::create(int sampleRate, int channelCount)
{
    const QAudioDevice device = QMediaDevices::defaultAudioInput();
    // Without a default input there is no source at all, not one whose prepare() fails.
    if (device.isNull())
        return nullptr;
    QAudioFormat format;
    format.setSampleRate(sampleRate);
    format.setChannelCount(channelCount);
    format.setSampleFormat(QAudioFormat::Int16);
    return std::make_unique<QtAudioSampleSource>(device, format);
}

#include "moc_QtAudioSampleSource.cpp"
