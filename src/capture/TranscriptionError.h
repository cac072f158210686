#pragma once

#include <QString>

// A failed transcription, with the text the user is shown.
class TranscriptionError {
public:
    enum class Kind {
        networkError,
        apiError,
        serverError,
        invalidURL,
        invalidResponse,
        decodingError,
        unauthorized,
        unknownError,
        audioFormatError,
    };

    static TranscriptionError networkError(const QString& errorDescription);
    static TranscriptionError apiError(int statusCode, const QString& message);
    static TranscriptionError serverError(int statusCode);
    explicit TranscriptionError(Kind kind);

    Kind kind() const { return m_kind; }
    // The status code of apiError and serverError; 0 otherwise.
    int statusCode() const { return m_statusCode; }
    // The message of apiError, the underlying error's description of networkError.
    const QString& message() const { return m_text; }
    QString errorDescription() const;

private:
    Kind m_kind;
    int m_statusCode = 0;
    QString m_text;
};
