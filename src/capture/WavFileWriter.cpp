/*
 * open() creates the file with POSIX open and hands the descriptor to libsndfile. write() appends
 * frames and counts them, and close() finalises the file. open() and the destructor both call
 * close(), so one writer can be reopened for another file. framesWritten() survives close() until
 * the next open().
 */
#include "capture/WavFileWriter.h"

#include <QFile>

#include <sndfile.h>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

WavFileWriter::~WavFileWriter()
{
    close();
}

bool WavFileWriter::open(const QString& path, int sampleRate, int channelCount, QString* error)
{
    close();
    const auto fail = [error](const QString& why) {
        if (error)
            *error = why;
        return false;
    };
    if (sampleRate <= 0 || channelCount <= 0)
        return fail(QStringLiteral("unsupported format"));

    // O_TRUNC empties an existing file, and the 0600 mode takes effect only when O_CREAT creates
    // it.
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDWR | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0)
        return fail(QString::fromLocal8Bit(std::strerror(errno)));

    SF_INFO info{};
    info.samplerate = sampleRate;
    info.channels = channelCount;
    info.format = SF_FORMAT_WAV | SF_FORMAT_PCM_16 | SF_ENDIAN_FILE;
    // SF_TRUE hands the descriptor to libsndfile, so sf_close() closes it. Only on failure is it
    // closed here.
    SNDFILE* file = sf_open_fd(fd, SFM_WRITE, &info, SF_TRUE);
    if (!file) {
        // A null handle asks libsndfile for the error of the failed open.
        const QString why = QString::fromUtf8(sf_strerror(nullptr));
        ::close(fd);
        return fail(why);
    }
    // Every write also rewrites the header's sizes.
    sf_command(file, SFC_SET_UPDATE_HEADER_AUTO, nullptr, SF_TRUE);
    m_file = file;
    m_channels = channelCount;
    m_frames = 0;
    return true;
}

bool WavFileWriter::write(const std::int16_t* samples, std::int64_t frameCount, QString* error)
{
    if (!m_file) {
        if (error)
            *error = QStringLiteral("the file is not open");
        return false;
    }
    if (frameCount <= 0)
        return true;
    const sf_count_t written = sf_writef_short(m_file, samples, frameCount);
    // A partial write still counts, so framesWritten() matches the file. Example: 480 frames
    // asked, 300 written: m_frames grows by 300 and the call returns false.
    if (written > 0)
        m_frames += written;
    if (written != frameCount) {
        if (error)
            *error = QString::fromUtf8(sf_strerror(m_file));
        return false;
    }
    return true;
}

void WavFileWriter::close()
{
    if (!m_file)
        return;
    sf_close(m_file);
    m_file = nullptr;
}
