#pragma once

#include <QStringList>
#include <QUuid>

// What opens the tidy-up dialog: a new id for each opening and the speaker labels to name, in
// the order they first occur in the transcript.
struct FormatSheetData {
    QUuid id;
    QStringList speakers;

    bool operator==(const FormatSheetData& other) const = default;
};
