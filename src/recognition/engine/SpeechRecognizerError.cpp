/*
 * Builds each error's fixed user text and its `what()` string once, at construction, from the kind
 * and optional detail.
 */
#include "recognition/engine/SpeechRecognizerError.h"

SpeechRecognizerError::SpeechRecognizerError(Kind kind, const QString& detail)
    : m_kind(kind)
    , m_detail(detail)
{
    // A modelFileDamaged error with detail "a.safetensors: no header" reads "The speech model is
    // damaged. Download the model again. (a.safetensors: no header)".
    QString text = description(kind);
    if (!detail.isEmpty())
        text += QStringLiteral(" (") + detail + QLatin1Char(')');
    m_what = text.toUtf8();
}

QString SpeechRecognizerError::description(Kind kind)
{
    switch (kind) {
    case Kind::modelFileMissing:
        return QStringLiteral("The speech model is incomplete: a file is missing. Download the model again.");
    case Kind::modelFileUnreadable:
        return QStringLiteral("A file of the speech model could not be read.");
    case Kind::modelFileDamaged:
        return QStringLiteral("The speech model is damaged. Download the model again.");
    case Kind::tensorMissing:
        return QStringLiteral("The speech model is incomplete: a weight is missing. Download the model again.");
    case Kind::tensorShapeMismatch:
        return QStringLiteral("The speech model does not fit this recogniser: a weight has the wrong shape.");
    case Kind::unsupportedTensorType:
        return QStringLiteral("The speech model stores its weights in a number format the recogniser cannot read.");
    case Kind::unsupportedModel:
        return QStringLiteral("This speech model is not supported by the recogniser.");
    case Kind::modelNotLoaded:
        return QStringLiteral("The speech model is not loaded.");
    case Kind::audioFileUnreadable:
        return QStringLiteral("The audio file could not be read.");
    case Kind::audioTooShort:
        return QStringLiteral("The audio is too short to transcribe: at least one second is needed.");
    case Kind::invalidAudio:
        return QStringLiteral("The audio contains invalid samples.");
    case Kind::nonFiniteActivations:
        return QStringLiteral("The speech model computes invalid numbers: it is damaged. Download the model again.");
    case Kind::cancelled:
        return QStringLiteral("The transcription was cancelled.");
    }
    // Reached only by a value outside the enum, which gets empty text.
    return {};
}

const char* SpeechRecognizerError::what() const noexcept
{
    // Points into `m_what`, so it stays valid as long as the error object.
    return m_what.constData();
}
