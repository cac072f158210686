#pragma once

#include <QByteArray>
#include <QString>

#include <exception>

// A refusal of the local storage. Failures of the file system itself are reported as
// std::filesystem::filesystem_error instead.
class StorageError : public std::exception {
public:
    enum class Kind {
        audioSavingDisabled,
        directoryCreationFailed,
        fileMoveOperationFailed,
    };

    explicit StorageError(Kind kind);

    Kind kind() const { return m_kind; }
    QString description() const;
    static QString description(Kind kind);
    // The case's name, e.g. "audioSavingDisabled".
    QString caseName() const;
    const char* what() const noexcept override;

    bool operator==(const StorageError& other) const { return m_kind == other.m_kind; }

private:
    Kind m_kind;
    QByteArray m_what;
};
