/*
 * Collects qv.capture log lines, builds a recorder environment from doubles, drives coroutine
 * tasks by moving a manual clock, and reads WAV files back with libsndfile. CaptureLogLines
 * installs its handler when constructed and puts the previous one back when destroyed. The
 * collected lines live in one global list behind a mutex, so constructing a new collector clears
 * what an earlier one gathered.
 */
#include "CaptureTestSupport.h"

#include <QFile>
#include <QMutex>

#include <sndfile.h>

namespace testsupport {

namespace {

// The handler is a static function with no instance to reach, so the lines go into this
// process-wide list.
QMutex g_linesMutex;
QList<QPair<QString, QString>> g_lines;

} // namespace

CaptureLogLines::CaptureLogLines()
{
    QMutexLocker lock(&g_linesMutex);
    g_lines.clear();
    // The previous handler is replaced, not chained: while a collector lives, messages of any
    // category go nowhere else.
    m_previous = qInstallMessageHandler(&CaptureLogLines::handle);
}

CaptureLogLines::~CaptureLogLines()
{
    qInstallMessageHandler(m_previous);
}

void CaptureLogLines::handle(QtMsgType, const QMessageLogContext& context, const QString& message)
{
    // A message may carry no category, so null is checked before comparing.
    if (!context.category || QByteArray(context.category) != "qv.capture")
        return;
    QMutexLocker lock(&g_linesMutex);
    g_lines.append({QString::fromUtf8(context.function), message});
}

QStringList CaptureLogLines::from(const QString& function) const
{
    QMutexLocker lock(&g_linesMutex);
    QStringList found;
    for (const auto& line : g_lines) {
        if (line.first == function)
            found.append(line.second);
    }
    return found;
}

QStringList CaptureLogLines::messages() const
{
    QMutexLocker lock(&g_linesMutex);
    QStringList found;
    for (const auto& line : g_lines)
        found.append(line.second);
    return found;
}

CaptureEnvironment::CaptureEnvironment()
    : recordingsFolder(folder.filePath(QStringLiteral("recordings")))
    , defaults(folder.filePath(QStringLiteral("defaults.ini")))
    , settings(defaults)
    , sources(scheduler)
    , permissions(inputs, accessibility, launcher, alerts, scheduler)
{
    // The folder must exist before its permissions can be set; it is left readable, writable and
    // searchable by the owner only.
    QDir().mkpath(recordingsFolder);
    QFile::setPermissions(recordingsFolder, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
}

AudioRecorderService::Environment CaptureEnvironment::environment(qint64 processId)
{
    return {permissions, inputs, sources, wake, levelMonitor, scheduler, recordingsFolder, processId};
}

std::unique_ptr<AudioRecorderService> CaptureEnvironment::dictationRecorder(qint64 processId)
{
    return std::make_unique<AudioRecorderService>(settings, std::nullopt, true, environment(processId));
}

std::unique_ptr<AudioRecorderService> CaptureEnvironment::meetingRecorder(const QString& file)
{
    return std::make_unique<AudioRecorderService>(settings, file, false, environment());
}

QCoro::Task<> detail::storeDone(QCoro::Task<> task, std::shared_ptr<bool> done)
{
    co_await std::move(task);
    *done = true;
}

bool CaptureEnvironment::finish(QCoro::Task<> task, qint64 limitMs)
{
    auto done = std::make_shared<bool>(false);
    // The flag is shared so that a task still unfinished when the limit runs out can still write
    // to it.
    detail::storeDone(std::move(task), done);
    // The flag is checked before each step, so a task that finishes at once leaves the clock
    // untouched. With the default limit of 20000, the loop makes at most 4001 steps of 5 ms.
    for (qint64 waited = 0; !*done && waited <= limitMs; waited += 5)
        scheduler.advance(5);
    return *done;
}

WavInfo readWavInfo(const QString& path)
{
    SF_INFO info{};
    SNDFILE* file = sf_open(QFile::encodeName(path).constData(), SFM_READ, &info);
    // An unreadable file gives the default WavInfo, with frames at -1.
    if (!file)
        return {};
    sf_close(file);
    return {info.frames, info.samplerate, info.channels, info.format};
}

std::vector<qint16> readWavSamples(const QString& path)
{
    SF_INFO info{};
    SNDFILE* file = sf_open(QFile::encodeName(path).constData(), SFM_READ, &info);
    if (!file)
        return {};
    // Samples are interleaved, so a stereo file of 100 frames would give 200 values.
    std::vector<qint16> samples(std::size_t(info.frames * info.channels));
    sf_readf_short(file, samples.data(), info.frames);
    sf_close(file);
    return samples;
}

} // namespace testsupport
