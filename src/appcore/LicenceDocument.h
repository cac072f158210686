#pragma once

#include <QString>

// The shipped terms text, its version and its fingerprint: the SHA-256 of the text's UTF-8
// bytes in lower-case hexadecimal (64 characters). An acceptance counts only for the exact text
// it was given for.
struct LicenceDocument {
    QString text;
    QString version;
    QString fingerprint;
};
