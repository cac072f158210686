#pragma once

#include <QString>

#include <functional>

// Mends the header of a meeting track (16 kHz mono 16-bit PCM WAV) whose recording ended before
// the recorder closed it: the audio is on disk, but the data chunk's size is still 0 and the RIFF
// size ends before the audio. Only that state is touched, and only the two size fields are
// written; the audio bytes are never read or changed. At most the first 64 KiB are read.
//
// Answers true when it rewrote the header, false when the file needs or allows no repair (another
// name than .wav, another format, sizes already set, a header longer than 64 KiB, ...). Throws
// MeetingAudioError when the sizes do not fit in 32 bits or the file grew while it was examined
// (it is still being recorded), and MeetingFileError when the file cannot be examined, read or
// written. Blocking.
bool repairInterruptedWAVHeader(const QString& filePath);

namespace wavheaderrepair {
// repairInterruptedWAVHeader() with `betweenLooks` run between the two looks at the file's size,
// for tests of a file that grows meanwhile.
bool repair(const QString& filePath, const std::function<void()>& betweenLooks);
} // namespace wavheaderrepair
