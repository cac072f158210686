#pragma once

#include <QByteArray>
#include <QString>

#include <exception>

// The failure of a row operation of the local transcription store. Thrown by its throwing
// operations; each case has one user-facing description.
class DatabaseError : public std::exception {
public:
    enum class Kind {
        prepareFailed,
        insertFailed,
        deleteFailed,
        queryFailed,
    };

    // `sqliteMessage`: SQLite's own words for the failure, when known.
    explicit DatabaseError(Kind kind, QString sqliteMessage = {});

    Kind kind() const { return m_kind; }
    QString sqliteMessage() const { return m_sqliteMessage; }
    QString description() const;
    static QString description(Kind kind);
    // The case's name, e.g. "insertFailed".
    QString caseName() const;
    // The description, followed by SQLite's message when there is one.
    const char* what() const noexcept override;

    bool operator==(const DatabaseError& other) const { return m_kind == other.m_kind; }

private:
    Kind m_kind;
    QString m_sqliteMessage;
    QByteArray m_what;
};
