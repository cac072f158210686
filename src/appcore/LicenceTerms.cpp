/*
 * Loads the terms text from the resources folder, checks that it is at most one megabyte of valid
 * UTF-8 and not blank, and fingerprints it with SHA-256. loadLicenceDocument hands its decoded
 * text to makeLicenceDocument, so both paths share the blank check and the hashing.
 * isLicenceAccepted compares the document against the version and fingerprint that
 * recordLicenceDecision wrote into the user defaults.
 */
#include "appcore/LicenceTerms.h"

#include "platform/IsoDate.h"
#include "platform/UserDefaults.h"
#include "names/UserDefaultsKeys.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QStringDecoder>

// The message becomes what() through toStdString, and the kind lets callers tell the cases apart
// without reading the text.
LicenceError::LicenceError(Kind kind, const QString& message)
    : std::runtime_error(message.toStdString())
    , m_kind(kind)
{
}

namespace LicenceTerms {

namespace {

// Large enough for any terms text; a larger file is not one.
constexpr qint64 maximumBytes = 1024 * 1024;

} // namespace

LicenceDocument loadLicenceDocument(const QString& resourcesFolder)
{
    const QString path = QDir(resourcesFolder).filePath(QLatin1String(resourceName));
    QFile file(path);
    if (!file.exists())
        throw LicenceError(LicenceError::Kind::fileNotFound, QStringLiteral("The licence file %1 does not exist.").arg(path));
    if (!file.open(QIODevice::ReadOnly))
        throw LicenceError(LicenceError::Kind::unreadable, QStringLiteral("The licence file %1 cannot be read: %2").arg(path, file.errorString()));
    // Reading one byte past the limit lets a file of exactly maximumBytes pass, while any larger
    // file shows up as a size above the limit without being read whole.
    const QByteArray bytes = file.read(maximumBytes + 1);
    if (file.error() != QFileDevice::NoError || bytes.size() > maximumBytes)
        throw LicenceError(LicenceError::Kind::unreadable, QStringLiteral("The licence file %1 cannot be read.").arg(path));
    // Decodes the whole buffer at once and checks hasError afterwards, so a file with even one
    // invalid sequence is rejected as notUtf8.
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    const QString text = decoder.decode(bytes);
    if (decoder.hasError())
        throw LicenceError(LicenceError::Kind::notUtf8, QStringLiteral("The licence file %1 is not UTF-8 text.").arg(path));
    // The blank check lives in makeLicenceDocument, so an empty or white-space-only file fails as
    // blank, not as unreadable.
    return makeLicenceDocument(text, QLatin1String(currentVersion));
}

LicenceDocument makeLicenceDocument(const QString& text, const QString& version)
{
    if (text.trimmed().isEmpty())
        throw LicenceError(LicenceError::Kind::blank, QStringLiteral("The licence text is empty."));
    // The hash is taken over the text's UTF-8 encoding, so the same text gives the same
    // fingerprint whether it came from the file or from a caller.
    const QByteArray digest = QCryptographicHash::hash(text.toUtf8(), QCryptographicHash::Sha256);
    return LicenceDocument{text, version, QString::fromLatin1(digest.toHex())};
}

bool isLicenceAccepted(const LicenceDocument& document, const UserDefaults& defaults)
{
    const std::optional<QString> version = defaults.stringValue(QLatin1String(UserDefaultsKeys::quillvoiceLicenceAcceptedVersion));
    const std::optional<QString> fingerprint = defaults.stringValue(QLatin1String(UserDefaultsKeys::quillvoiceLicenceAcceptedFingerprint));
    // A missing version or fingerprint counts as not accepted, and a changed text or version asks
    // for acceptance again.
    return version && fingerprint && *version == document.version && *fingerprint == document.fingerprint;
}

void recordLicenceDecision(bool accepted, const QString& version, const QString& fingerprint, UserDefaults& defaults, const QDateTime& now)
{
    if (!accepted)
        return;
    defaults.setString(QLatin1String(UserDefaultsKeys::quillvoiceLicenceAcceptedVersion), version);
    defaults.setString(QLatin1String(UserDefaultsKeys::quillvoiceLicenceAcceptedFingerprint), fingerprint);
    defaults.setString(QLatin1String(UserDefaultsKeys::quillvoiceLicenceAcceptedAt), IsoDate::format(now));
    defaults.sync();
}

} // namespace LicenceTerms
