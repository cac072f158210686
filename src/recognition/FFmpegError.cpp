/*
 * Builds each failure kind's message for the user and keeps its UTF-8 copy as the what() text.
 */
#include "recognition/FFmpegError.h"

FFmpegError::FFmpegError(Kind kind, const QString& detail)
    : m_kind(kind)
    , m_detail(detail)
    , m_what(localizedDescription().toUtf8())
{
}

QString FFmpegError::localizedDescription() const
{
    switch (m_kind) {
    case Kind::conversionFailed:
        return QStringLiteral("Audio conversion failed: ") + m_detail;
    case Kind::unsupportedFormat:
        return QStringLiteral("Unsupported audio format: ") + m_detail;
    case Kind::binaryNotFound:
        return QStringLiteral("Bundled ffmpeg binary is missing from the app bundle. Please reinstall Quillvoice.");
    case Kind::cancelled:
        return QStringLiteral("The conversion was cancelled.");
    }
    return {};
}
