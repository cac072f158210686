/*
 * Builds the error, keeping the description and the UTF-8 copy that what() returns.
 */
#include "processing/ChatRequestError.h"

ChatRequestError::ChatRequestError(const QString& description)
    : m_description(description)
    , m_utf8(description.toUtf8())
{
}
