#pragma once

#include <QByteArray>
#include <QString>

#include <exception>

// The recogniser front's own failures, each with one user-facing text.
class WhisperServiceError : public std::exception {
public:
    enum class Kind {
        transcriptionFailed,
        modelNotFound,
        modelNotDownloaded,
        initializationFailed,
        audioFormatNotSupported,
        contextCreationFailed,
    };

    explicit WhisperServiceError(Kind kind, const QString& message = {});

    Kind kind() const { return m_kind; }
    // The message of transcriptionFailed; empty for the other cases.
    const QString& message() const { return m_message; }
    QString errorDescription() const;
    const char* what() const noexcept override { return m_what.constData(); }

private:
    Kind m_kind;
    QString m_message;
    QByteArray m_what;
};
