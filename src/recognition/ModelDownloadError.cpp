/*
 * Builds the errors of model downloads and installations, and keeps the description as UTF-8 bytes
 * so that what() can return a pointer that lives as long as the error.
 */
#include "recognition/ModelDownloadError.h"

ModelDownloadError::ModelDownloadError(QString domain, int code, QString description)
    : m_domain(std::move(domain))
    , m_code(code)
    , m_description(std::move(description))
    , m_what(m_description.toUtf8())
{
}

ModelDownloadError ModelDownloadError::downloader(int code, const QString& description)
{
    return ModelDownloadError(QString::fromLatin1(downloaderDomain), code, description);
}
