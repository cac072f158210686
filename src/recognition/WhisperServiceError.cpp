/*
 * Builds the user-facing text of each kind of error, and the constructor stores that text as UTF-8
 * so that what() can return a pointer that lives as long as the error.
 */
#include "recognition/WhisperServiceError.h"

// m_what is built after m_kind and m_message because the members are declared in that order, and
// errorDescription reads both of them.
WhisperServiceError::WhisperServiceError(Kind kind, const QString& message)
    : m_kind(kind)
    , m_message(message)
    , m_what(errorDescription().toUtf8())
{
}

QString WhisperServiceError::errorDescription() const
{
    switch (m_kind) {
    case Kind::transcriptionFailed:
        return QStringLiteral("Transcription failed: ") + m_message;
    case Kind::modelNotFound:
        return QStringLiteral("The specified model could not be found.");
    case Kind::modelNotDownloaded:
        return QStringLiteral("The model needs to be downloaded before use.");
    case Kind::initializationFailed:
        return QStringLiteral("Failed to initialize Whisper service.");
    case Kind::audioFormatNotSupported:
        return QStringLiteral("The audio format is not supported.");
    case Kind::contextCreationFailed:
        return QStringLiteral("Failed to create Whisper context.");
    }
    // Reached only for a Kind value outside the listed cases, which gives an empty text.
    return {};
}
