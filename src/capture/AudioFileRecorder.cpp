/*
 * Feeds the little-endian 16-bit PCM of one AudioSampleSource into a WavFileWriter and keeps level
 * meters along the way. The calls go in the order prepareToRecord (opens the file and prepares the
 * source), record (starts the source), then stop. takeSamples writes each buffer while m_recording
 * holds. Stop, a capture failure and a write failure all pass through end(), which clears
 * m_recording and closes the file, and the matching signal tells the owner. Meters add up per
 * channel in takeSamples and become dBFS values in updateMeters.
 */
#include "capture/AudioFileRecorder.h"

#include "capture/CaptureLog.h"
#include "platform/AudioSampleSource.h"

#include <QtEndian>

#include <algorithm>
#include <cmath>

namespace {

// The floor of every meter reading, returned for silence, for invalid channels and while metering
// is off.
constexpr float silenceDecibels = -160.0F;

} // namespace

AudioFileRecorder::AudioFileRecorder(QString filePath, AudioRecordingSettings settings, std::unique_ptr<AudioSampleSource> source,
                                     QObject* parent)
    : QObject(parent)
    , m_filePath(std::move(filePath))
    , m_settings(settings)
    , m_source(std::move(source))
{
    // At least one channel, so the meter vectors are never empty, even for a zero or negative
    // channel count.
    const auto channels = static_cast<std::size_t>(std::max(1, m_settings.channelCount));
    m_sumSquares.assign(channels, 0.0);
    m_largest.assign(channels, 0);
    m_average.assign(channels, silenceDecibels);
    m_peak.assign(channels, silenceDecibels);
    if (m_source) {
        connect(m_source.get(), &AudioSampleSource::samplesCaptured, this, &AudioFileRecorder::takeSamples);
        connect(m_source.get(), &AudioSampleSource::failed, this, &AudioFileRecorder::captureFailed);
    }
}

AudioFileRecorder::~AudioFileRecorder()
{
    // Not recording from here on, and the stream ends while every member is still whole: a sound
    // server stream may run the event loop as it closes, and whatever runs then (a level
    // monitor's sample) finds a recorder that has stopped.
    m_recording = false;
    m_meteringEnabled = false;
    if (m_source) {
        // Disconnecting before the stop means that buffers or a failure delivered while the stream
        // closes reach no slot of this object.
        disconnect(m_source.get(), nullptr, this, nullptr);
        m_source->stop();
        m_source.reset();
    }
    // Closing again is harmless when end() already closed the file.
    m_writer.close();
}

bool AudioFileRecorder::prepareToRecord()
{
    // A second call changes nothing and reports success.
    if (m_prepared)
        return true;
    // Nothing is opened without a source and writable settings.
    if (!m_source || !m_settings.isWritable())
        return false;
    QString error;
    if (!m_writer.open(m_filePath, static_cast<int>(m_settings.sampleRate), m_settings.channelCount, &error)) {
        qCWarning(lcCapture).noquote() << "Cannot create the recording file" << m_filePath << ":" << error;
        return false;
    }
    if (!m_source->prepare()) {
        // The file is closed again when the source cannot be prepared, so a failed preparation
        // leaves the writer closed.
        m_writer.close();
        return false;
    }
    m_prepared = true;
    return true;
}

bool AudioFileRecorder::record()
{
    if (m_recording)
        return true;
    if (!prepareToRecord())
        return false;
    // After end() the writer is closed while m_prepared stays true, so record() on a recorder that
    // has already recorded fails here.
    if (!m_writer.isOpen() || !m_source->start())
        return false;
    m_recording = true;
    return true;
}

void AudioFileRecorder::stop()
{
    if (!m_recording)
        return;
    // The stream hands over what it still holds before it stops.
    m_source->stop();
    // If a final buffer handed over during the stop could not be written, takeSamples already ran
    // end() and emitted encodeErrorOccurred, so no success signal follows.
    if (!m_recording)
        return; // the last samples could not be written: already reported
    end();
    emit finishedRecording(true);
}

double AudioFileRecorder::currentTime() const
{
    // Example: 48000 frames written at 16000 Hz give 3.0 seconds; a zero rate gives 0.
    return m_settings.sampleRate > 0 ? double(m_writer.framesWritten()) / m_settings.sampleRate : 0.0;
}

void AudioFileRecorder::updateMeters()
{
    // With no frames since the last update, the previous readings stay.
    if (!m_meteringEnabled || m_windowFrames == 0)
        return;
    for (std::size_t channel = 0; channel < m_average.size(); ++channel) {
        // The average is the RMS of the window (the square root of the mean of squares) in dBFS;
        // the peak is the largest magnitude in dBFS. Both windows restart at zero.
        m_average[channel] = decibels(std::sqrt(m_sumSquares[channel] / double(m_windowFrames)));
        m_peak[channel] = decibels(m_largest[channel]);
        m_sumSquares[channel] = 0.0;
        m_largest[channel] = 0;
    }
    m_windowFrames = 0;
}

float AudioFileRecorder::averagePower(int channel) const
{
    if (!m_meteringEnabled || channel < 0 || std::size_t(channel) >= m_average.size())
        return silenceDecibels;
    return m_average[std::size_t(channel)];
}

float AudioFileRecorder::peakPower(int channel) const
{
    if (!m_meteringEnabled || channel < 0 || std::size_t(channel) >= m_peak.size())
        return silenceDecibels;
    return m_peak[std::size_t(channel)];
}

float AudioFileRecorder::decibels(double amplitude)
{
    // Also catches NaN, because every comparison with NaN is false.
    if (!(amplitude > 0.0))
        return silenceDecibels;
    // Example: amplitude 16384 gives 20·log10(0.5), about -6.02 dB. The clamp keeps results within
    // -160..0, so 32768 gives exactly 0.
    const double value = 20.0 * std::log10(amplitude / 32768.0);
    return static_cast<float>(std::clamp(value, double(silenceDecibels), 0.0));
}

void AudioFileRecorder::takeSamples(const QByteArray& pcm)
{
    if (!m_recording)
        return;
    const int channels = m_writer.channelCount();
    // Each frame takes 2 bytes per channel, and a partial trailing frame is dropped. Example: 1000
    // bytes in stereo give 250 frames.
    const qint64 frames = pcm.size() / (2 * channels);
    if (frames <= 0)
        return;
    std::vector<std::int16_t> samples(std::size_t(frames * channels));
    // Decodes little-endian samples whatever the host byte order is.
    qFromLittleEndian<qint16>(pcm.constData(), qsizetype(samples.size()), samples.data());

    if (m_meteringEnabled) {
        for (qint64 frame = 0; frame < frames; ++frame) {
            for (int channel = 0; channel < channels; ++channel) {
                const int value = samples[std::size_t(frame * channels + channel)];
                m_sumSquares[std::size_t(channel)] += double(value) * value;
                // std::abs on an int turns -32768 into 32768 without overflow.
                m_largest[std::size_t(channel)] = std::max(m_largest[std::size_t(channel)], std::abs(value));
            }
        }
        m_windowFrames += frames;
    }

    QString error;
    // Samples are written whether or not metering is on; metering only adds the sums above.
    if (!m_writer.write(samples.data(), frames, &error)) {
        qCWarning(lcCapture).noquote() << "Writing the recording failed:" << error;
        // A write failure stops the source and ends the recording. The owner hears
        // encodeErrorOccurred rather than finishedRecording.
        m_source->stop();
        end();
        emit encodeErrorOccurred(error);
    }
}

void AudioFileRecorder::captureFailed(const QString& reason)
{
    // A failure after the recording has already ended is ignored.
    if (!m_recording)
        return;
    qCWarning(lcCapture).noquote() << "Audio capture ended by itself:" << reason;
    end();
    emit finishedRecording(false);
}

void AudioFileRecorder::end()
{
    m_recording = false;
    m_writer.close();
}

#include "moc_AudioFileRecorder.cpp"
