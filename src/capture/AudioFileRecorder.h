#pragma once

#include "capture/AudioRecordingSettings.h"
#include "capture/WavFileWriter.h"

#include <QObject>
#include <QString>

#include <memory>
#include <vector>

class AudioSampleSource;

// Records one capture stream into one WAV file, with level meters: what a recording service asks
// of a file recorder. Prepared once, recorded once, stopped once; the next recording gets a new
// recorder.
//
// Meters: updateMeters() measures the samples that arrived since the previous update (or keeps
// the last values when none came); powers are in dBFS from -160 (silence) to 0 (full scale).
//
// Main thread only.
class AudioFileRecorder : public QObject {
    Q_OBJECT

public:
    AudioFileRecorder(QString filePath, AudioRecordingSettings settings, std::unique_ptr<AudioSampleSource> source, QObject* parent = nullptr);
    ~AudioFileRecorder() override;

    QString filePath() const { return m_filePath; }
    const AudioRecordingSettings& settings() const { return m_settings; }

    // Creates the file with its header and gets the capture stream ready.
    bool prepareToRecord();
    // Starts capturing into the file (preparing first when needed); false when it cannot.
    bool record();
    // Ends the recording: what was captured is written, the file closed, and
    // finishedRecording(true) follows before this returns. Nothing happens when not recording.
    void stop();

    bool isRecording() const { return m_recording; }
    // Seconds of audio recorded so far.
    double currentTime() const;

    void setMeteringEnabled(bool enabled) { m_meteringEnabled = enabled; }
    bool isMeteringEnabled() const { return m_meteringEnabled; }
    void updateMeters();
    float averagePower(int channel) const;
    float peakPower(int channel) const;

    // dBFS of a sample amplitude (0 to 32768): 20·log10(amplitude / 32768), -160 for silence.
    static float decibels(double amplitude);

signals:
    // The recording ended: after stop() (true) or because the capture failed (false).
    void finishedRecording(bool successfully);
    // The file could not take the audio; the recording has ended.
    void encodeErrorOccurred(const QString& error);

private:
    void takeSamples(const QByteArray& pcm);
    void captureFailed(const QString& reason);
    void end();

    QString m_filePath;
    AudioRecordingSettings m_settings;
    WavFileWriter m_writer;
    bool m_prepared = false;
    bool m_recording = false;
    bool m_meteringEnabled = false;

    // Per channel: sum of squares, largest magnitude and count since the last meter update.
    std::vector<double> m_sumSquares;
    std::vector<int> m_largest;
    qint64 m_windowFrames = 0;
    std::vector<float> m_average;
    std::vector<float> m_peak;
    // Last, so that it ends first: everything it may still reach outlives it.
    std::unique_ptr<AudioSampleSource> m_source;
};
