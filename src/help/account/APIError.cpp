/*
 * Builds APIError values; each factory sets the kind plus only the field its case carries.
 */
#include "help/account/APIError.h"

APIError APIError::requestFailed(const QString& underlying)
{
    APIError error(Kind::requestFailed);
    error.m_underlying = underlying;
    return error;
}

APIError APIError::decodingFailed(const QString& underlying)
{
    APIError error(Kind::decodingFailed);
    error.m_underlying = underlying;
    return error;
}

APIError APIError::serverError(int statusCode)
{
    APIError error(Kind::serverError);
    error.m_statusCode = statusCode;
    return error;
}

QString APIError::localizedDescription() const
{
    // Shows the kind's enum position, e.g. 6 for unknownError; underlying text and status code
    // never appear.
    return QStringLiteral("The operation couldn\u2019t be completed. (Quillvoice.APIError error %1.)").arg(static_cast<int>(m_kind));
}
