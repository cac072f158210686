#pragma once

#include <QByteArray>
#include <QString>

#include <exception>

// The error of the meeting audio code; its text is what the user is shown.
class MeetingAudioError : public std::exception {
public:
    explicit MeetingAudioError(const QString& message)
        : m_message(message)
        , m_utf8(message.toUtf8())
    {
    }

    const QString& message() const { return m_message; }
    QString localizedDescription() const { return m_message; }
    const char* what() const noexcept override { return m_utf8.constData(); }

private:
    QString m_message;
    QByteArray m_utf8;
};
