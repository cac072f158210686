/*
 * Builds transcription errors of each kind and turns them into the text the user is shown.
 */
#include "capture/TranscriptionError.h"

TranscriptionError::TranscriptionError(Kind kind)
    : m_kind(kind)
{
}

TranscriptionError TranscriptionError::networkError(const QString& errorDescription)
{
    // Each factory fills only the fields its kind uses, and the rest keep 0 and the empty string.
    TranscriptionError error(Kind::networkError);
    error.m_text = errorDescription;
    return error;
}

TranscriptionError TranscriptionError::apiError(int statusCode, const QString& message)
{
    TranscriptionError error(Kind::apiError);
    error.m_statusCode = statusCode;
    error.m_text = message;
    return error;
}

TranscriptionError TranscriptionError::serverError(int statusCode)
{
    TranscriptionError error(Kind::serverError);
    error.m_statusCode = statusCode;
    return error;
}

QString TranscriptionError::errorDescription() const
{
    switch (m_kind) {
    case Kind::networkError:
        return QStringLiteral("Network error: ") + m_text;
    case Kind::apiError:
        // For example, apiError(401, "bad key") reads "API Error (401): bad key".
        return QStringLiteral("API Error (%1): %2").arg(m_statusCode).arg(m_text);
    case Kind::serverError:
        // serverError keeps no text, so only the code shows, as in "Server error with code: 503".
        return QStringLiteral("Server error with code: %1").arg(m_statusCode);
    case Kind::invalidURL:
        return QStringLiteral("Invalid URL");
    case Kind::invalidResponse:
        return QStringLiteral("Invalid response from server");
    case Kind::decodingError:
        return QStringLiteral("Failed to process server response");
    case Kind::unauthorized:
        return QStringLiteral("Unauthorized access");
    case Kind::unknownError:
        return QStringLiteral("Unknown error occurred");
    case Kind::audioFormatError:
        return QStringLiteral("Invalid audio format");
    }
    // This is reached only for a Kind value outside the listed ones, since every listed kind
    // returns inside the switch.
    return {};
}
