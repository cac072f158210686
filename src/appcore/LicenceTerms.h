#pragma once

#include "appcore/LicenceDocument.h"

#include <QDateTime>
#include <QString>

#include <stdexcept>

class UserDefaults;

// Why the terms text cannot be used.
class LicenceError : public std::runtime_error {
public:
    enum class Kind { fileNotFound, unreadable, notUtf8, blank };
    LicenceError(Kind kind, const QString& message);
    Kind kind() const { return m_kind; }

private:
    Kind m_kind;
};

// The terms the user accepts before the application starts, and the record of that acceptance
// in the user defaults.
namespace LicenceTerms {

inline constexpr char currentVersion[] = "1";
inline constexpr char resourceName[] = "LICENSE";

// Reads `<resourcesFolder>/LICENSE` as UTF-8 and makes its document with the current version.
// Throws LicenceError when the file is missing, unreadable, not valid UTF-8 or blank.
LicenceDocument loadLicenceDocument(const QString& resourcesFolder);

// Throws LicenceError(blank) when the text holds nothing but white space and line ends. The
// fingerprint is taken over the untrimmed text.
LicenceDocument makeLicenceDocument(const QString& text, const QString& version);

// True exactly when the stored version and the stored fingerprint both equal the document's.
bool isLicenceAccepted(const LicenceDocument& document, const UserDefaults& defaults);

// Stores the version, the fingerprint and `now` when accepted; stores nothing otherwise, so an
// earlier acceptance stays as it was.
void recordLicenceDecision(bool accepted, const QString& version, const QString& fingerprint, UserDefaults& defaults,
                           const QDateTime& now = QDateTime::currentDateTimeUtc());

} // namespace LicenceTerms
