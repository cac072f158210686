/*
 * Builds the exception text once, in the constructor, so what() can hand out a pointer into m_what
 * that stays valid for as long as the error object lives.
 */
#include "storage/DatabaseError.h"

#include <utility>

DatabaseError::DatabaseError(Kind kind, QString sqliteMessage)
    : m_kind(kind)
    , m_sqliteMessage(std::move(sqliteMessage))
    , m_what((m_sqliteMessage.isEmpty() ? description(kind) : description(kind) + QStringLiteral(": ") + m_sqliteMessage).toUtf8())
{
}

QString DatabaseError::description() const
{
    return description(m_kind);
}

QString DatabaseError::description(Kind kind)
{
    switch (kind) {
    case Kind::prepareFailed:
        return QStringLiteral("Failed to prepare database statement");
    case Kind::insertFailed:
        return QStringLiteral("Failed to insert data");
    case Kind::deleteFailed:
        return QStringLiteral("Failed to delete data");
    case Kind::queryFailed:
        return QStringLiteral("Failed to query data");
    }
    // Reached only for a value outside the four cases; the answer is then an empty string.
    return {};
}

QString DatabaseError::caseName() const
{
    switch (m_kind) {
    case Kind::prepareFailed:
        return QStringLiteral("prepareFailed");
    case Kind::insertFailed:
        return QStringLiteral("insertFailed");
    case Kind::deleteFailed:
        return QStringLiteral("deleteFailed");
    case Kind::queryFailed:
        return QStringLiteral("queryFailed");
    }
    return {};
}

const char* DatabaseError::what() const noexcept
{
    return m_what.constData();
}
