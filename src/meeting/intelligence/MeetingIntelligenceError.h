#pragma once

#include <QByteArray>
#include <QString>

#include <exception>

// The error of the meeting assistant's chat-model work; its text is what the user is shown.
class MeetingIntelligenceError : public std::exception {
public:
    enum class Kind { responseStructure, cloudDisabled, invalidResponse, noTranscript, emptyRunSheet };

    // responseStructure carries a short description of where the reply went wrong.
    static MeetingIntelligenceError responseStructure(const QString& description);
    static MeetingIntelligenceError cloudDisabled();
    static MeetingIntelligenceError invalidResponse();
    static MeetingIntelligenceError noTranscript();
    static MeetingIntelligenceError emptyRunSheet();

    Kind kind() const { return m_kind; }
    const QString& structureDescription() const { return m_structureDescription; }
    QString localizedDescription() const;
    const char* what() const noexcept override { return m_utf8.constData(); }

private:
    MeetingIntelligenceError(Kind kind, const QString& structureDescription = QString());

    Kind m_kind;
    QString m_structureDescription;
    QByteArray m_utf8;
};

// A meeting request whose caller gave up before the request was sent or while it ran; nothing
// was decoded and nothing is returned.
class MeetingRequestCancelled : public std::exception {
public:
    const char* what() const noexcept override { return "meeting request cancelled"; }
};
