#pragma once

#include <QString>

#include <optional>

namespace meetingtrack {

// The length in seconds of a PCM WAV file's audio (its data chunk's frames over its sample rate;
// a data size beyond the end of the file counts the bytes there are). Absent when the file does
// not open as a PCM WAV file.
std::optional<double> durationSeconds(const QString& path);

} // namespace meetingtrack
