/*
 * Builds the error that every failed import step throws. The constructor pairs the kind's single
 * user-facing sentence with an optional detail and keeps the combined text as UTF-8, so `what()`
 * can hand out a pointer into the error itself. `userMessage` maps each kind to its sentence, and
 * `throwIfCancelled` turns a set cancellation flag into a `cancelled` error.
 */
#include "recognition/engine/import/NemoImportError.h"

NemoImportError::NemoImportError(Kind kind, const QString& detail)
    : m_kind(kind)
    , m_detail(detail)
{
    // With kind `memberMissing` and detail "model_config.yaml", the text becomes "The downloaded
    // model file lacks a part of the model. Download it again. (model_config.yaml)"; an empty
    // detail adds no parentheses.
    QString text = userMessage(kind);
    if (!detail.isEmpty())
        text += QStringLiteral(" (") + detail + QLatin1Char(')');
    // The bytes are stored in a member because `what()` returns a raw pointer, which must stay
    // valid for as long as the error object lives.
    m_what = text.toUtf8();
}

QString NemoImportError::userMessage(Kind kind)
{
    switch (kind) {
    case Kind::fileUnreadable:
        return QStringLiteral("The downloaded model file could not be read.");
    case Kind::archiveDamaged:
        return QStringLiteral("The downloaded model file is damaged or incomplete. Download it again.");
    case Kind::memberMissing:
        return QStringLiteral("The downloaded model file lacks a part of the model. Download it again.");
    case Kind::unsafeArchive:
        return QStringLiteral("The downloaded model file was refused: some of its entries are unsafe (links, paths outside the archive or repeated parts).");
    case Kind::configInvalid:
        return QStringLiteral("The model's configuration could not be read. Download the model again.");
    case Kind::unsupportedModel:
        return QStringLiteral("This model is not supported by the speech engine.");
    case Kind::checkpointDamaged:
        return QStringLiteral("The model's weights are damaged. Download the model again.");
    case Kind::unsafeCheckpoint:
        return QStringLiteral("The model's weights were refused: the file asks to run code, which a model never needs.");
    case Kind::tensorMismatch:
        return QStringLiteral("The model's weights do not match its configuration.");
    case Kind::writeFailed:
        return QStringLiteral("The model could not be saved. Check the free disk space.");
    case Kind::cancelled:
        return QStringLiteral("The model installation was cancelled.");
    }
    // Reached only for a value outside the listed kinds, such as an integer cast to `Kind`; the
    // message is then empty.
    return {};
}

const char* NemoImportError::what() const noexcept
{
    return m_what.constData();
}

void NemoImportError::throwIfCancelled(const std::atomic_bool* cancelled)
{
    // A null flag means the caller gave no way to cancel, so this never throws.
    if (cancelled && cancelled->load())
        throw NemoImportError(Kind::cancelled);
}
