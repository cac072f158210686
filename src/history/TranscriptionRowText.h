#pragma once

#include "storage/LocalTranscription.h"

#include <QDateTime>
#include <QLocale>
#include <QString>

#include <optional>

// The texts of one history row.
namespace TranscriptionRowText {

// Day, abbreviated month, hour and minute, without year or seconds ("12 Mar, 14:05" or
// "Mar 12, 2:05 PM", as the locale writes them).
QString dateText(const QDateTime& createdAt, const QLocale& locale = QLocale());

// "<word count> words", then " · " and the recording's size when it is known.
QString detailLine(const LocalTranscription& entry, std::optional<qint64> audioFileSize, const QLocale& locale = QLocale());

// The size of the entry's recording when the file is there; nothing otherwise.
std::optional<qint64> audioFileSize(const LocalTranscription& entry);

} // namespace TranscriptionRowText
