#pragma once

#include <QByteArray>
#include <QString>

#include <exception>

// The recogniser's failures. Each case has one user-facing description; `detail` names the file,
// tensor or value concerned, for the log.
class SpeechRecognizerError : public std::exception {
public:
    enum class Kind {
        modelFileMissing,
        modelFileUnreadable,
        modelFileDamaged,
        tensorMissing,
        tensorShapeMismatch,
        unsupportedTensorType,
        unsupportedModel,
        modelNotLoaded,
        audioFileUnreadable,
        audioTooShort,
        invalidAudio,
        // The network's numbers stopped being finite (NaN or infinite weights): the detail names
        // the stage.
        nonFiniteActivations,
        // The caller cancelled the transcription (RecognitionControl); not a failure to show.
        cancelled,
    };

    explicit SpeechRecognizerError(Kind kind, const QString& detail = {});

    Kind kind() const { return m_kind; }
    QString description() const { return description(m_kind); }
    static QString description(Kind kind);
    const QString& detail() const { return m_detail; }
    // The description followed by the detail.
    const char* what() const noexcept override;

private:
    Kind m_kind;
    QString m_detail;
    QByteArray m_what;
};
