/*
 * Builds the storage refusal exception: each kind maps to a fixed English description and to its
 * case name.
 */
#include "storage/StorageError.h"

// The description is encoded once here so what() can hand out a pointer that lives as long as the
// exception.
StorageError::StorageError(Kind kind)
    : m_kind(kind)
    , m_what(description(kind).toUtf8())
{
}

QString StorageError::description() const
{
    return description(m_kind);
}

QString StorageError::description(Kind kind)
{
    switch (kind) {
    case Kind::audioSavingDisabled:
        return QStringLiteral("Audio file saving is disabled in settings");
    case Kind::directoryCreationFailed:
        return QStringLiteral("Failed to create required directories");
    case Kind::fileMoveOperationFailed:
        return QStringLiteral("Failed to move file to destination");
    }
    // Reached only for a value outside the enumeration, which yields an empty text.
    return {};
}

QString StorageError::caseName() const
{
    switch (m_kind) {
    case Kind::audioSavingDisabled:
        return QStringLiteral("audioSavingDisabled");
    case Kind::directoryCreationFailed:
        return QStringLiteral("directoryCreationFailed");
    case Kind::fileMoveOperationFailed:
        return QStringLiteral("fileMoveOperationFailed");
    }
    return {};
}

const char* StorageError::what() const noexcept
{
    return m_what.constData();
}
