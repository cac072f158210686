#pragma once

#include <QString>

namespace parakeet {

// A look at the chunk list of a RIFF/RIFX/RF64 WAVE file before libsndfile reads it: libsndfile's
// header parser can spin forever on a chunk that claims more bytes than the file holds, so such a
// file is refused up front. Only the chunk headers are read, a bounded number of them.
class WavChunkCheck {
public:
    // Why the file at `path` is a damaged WAVE file: a chunk other than `data` running past the end
    // of the file, or a LIST's sub-chunk running past the end of the LIST. Empty for a sound WAVE
    // file, for any other kind of file, and for a file that cannot be read (libsndfile reports
    // those). A `data` chunk cut short, as a recording interrupted by a crash leaves it, is sound:
    // its samples are read up to the end of the file.
    static QString damage(const QString& path);
};

} // namespace parakeet
