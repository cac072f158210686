#pragma once

#include <QByteArray>
#include <QString>

#include <exception>

// A file operation of the meeting library or the document import that failed: the text says what
// could not be done to which file, and why.
class MeetingFileError : public std::exception {
public:
    explicit MeetingFileError(const QString& description)
        : m_description(description)
        , m_utf8(description.toUtf8())
    {
    }

    QString localizedDescription() const { return m_description; }
    const char* what() const noexcept override { return m_utf8.constData(); }

private:
    QString m_description;
    QByteArray m_utf8;
};
