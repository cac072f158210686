/*
 * Finds the ffmpeg program and runs it on the thread pool, turning a nonzero exit into an
 * FFmpegError that carries the last line ffmpeg printed. normalize builds one command with two
 * outputs, removes stale results, runs it, retries once with the built-in Opus encoder when
 * libopus is absent, and checks that both files exist. Cancellation reaches the process through
 * the shared flag, which the run polls while it waits. A cancelled normalisation deletes its
 * partial files before throwing.
 */
#include "recognition/FFmpegService.h"

#include "recognition/BackgroundWork.h"
#include "recognition/FFmpegError.h"
#include "recognition/RecognitionLog.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>

#include <filesystem>

namespace {

// A path counts only when it exists, is a regular file after following links, and carries execute
// permission.
bool isExecutableFile(const QString& path)
{
    const QFileInfo info(path);
    return info.exists() && info.isFile() && info.isExecutable();
}

void createFolder(const QString& path)
{
    // Does nothing when the folder already exists; throws std::filesystem::filesystem_error when
    // it cannot be made.
    std::filesystem::create_directories(path.toStdString());
}

} // namespace

FFmpegService::FFmpegService(QString resourcesFolder, QStringList searchPaths)
    : m_resourcesFolder(std::move(resourcesFolder))
    , m_searchPaths(std::move(searchPaths))
{
}

QString FFmpegService::locateBinary() const
{
    // An empty resources folder skips the bundled candidates and goes straight to the system
    // search.
    if (!m_resourcesFolder.isEmpty()) {
        const QDir resources(m_resourcesFolder);
        // Tried in order, "<resources>/ffmpeg" then "<resources>/Binaries/ffmpeg"; the first
        // executable one wins.
        for (const QString& candidate : {resources.filePath(QStringLiteral("ffmpeg")), resources.filePath(QStringLiteral("Binaries/ffmpeg"))}) {
            if (isExecutableFile(candidate))
                return candidate;
        }
    }
    // With empty m_searchPaths Qt searches the PATH; the hit is checked with the same test as the
    // bundled copies.
    const QString system = QStandardPaths::findExecutable(QStringLiteral("ffmpeg"), m_searchPaths);
    if (!system.isEmpty() && isExecutableFile(system))
        return system;
    throw FFmpegError(FFmpegError::Kind::binaryNotFound);
}

QCoro::Task<QString> FFmpegService::run(QStringList arguments, CancelFlag cancelled)
{
    // Located on the calling coroutine's thread, so a missing program throws before any background
    // work starts.
    const QString binary = locateBinary();
    // (The background task is named: g++ 12 destroys a lambda temporary inside co_await twice.)
    QCoro::Task<QString> running = recognition::runInBackground([binary, arguments, cancelled] {
        QProcess process;
        process.setProgram(binary);
        process.setArguments(arguments);
        process.setStandardOutputFile(QProcess::nullDevice());
        process.setInputChannelMode(QProcess::ForwardedInputChannel);
        process.start();
        // A -1 timeout waits without limit; a program that cannot start becomes conversionFailed
        // with Qt's error text.
        if (!process.waitForStarted(-1))
            throw FFmpegError(FFmpegError::Kind::conversionFailed, process.errorString());
        // Standard error is read into the process's buffer while it runs, so it never blocks.
        // The wait wakes ten times a second to look for a cancellation.
        while (!process.waitForFinished(100)) {
            // waitForFinished also returns false once the process has already ended, so this break
            // keeps the loop from spinning.
            if (process.state() == QProcess::NotRunning)
                break;
            // A null flag means the run cannot be cancelled.
            if (cancelled && cancelled->load()) {
                process.kill();
                // Waits for the killed process to end before throwing, so no child outlives the
                // run.
                process.waitForFinished(-1);
                throw FFmpegError(FFmpegError::Kind::cancelled);
            }
        }
        // A flag set just after ffmpeg finished still wins: the output is dropped and the run
        // counts as cancelled.
        if (cancelled && cancelled->load())
            throw FFmpegError(FFmpegError::Kind::cancelled);
        const QByteArray output = process.readAllStandardError();
        const QString text = QString::fromUtf8(output);
        // A crash gets status -1, so it never passes as success whatever the exit code reads.
        const int status = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
        if (status == 0)
            return text;
        QString message;
        // The message is the last standard-error line left non-empty after trimming spaces, tabs
        // and carriage returns; for example "...\nUnknown encoder 'libopus'\r\n\n" gives "Unknown
        // encoder 'libopus'".
        const QStringList lines = text.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
        for (auto line = lines.crbegin(); line != lines.crend(); ++line) {
            QString trimmed = *line;
            while (!trimmed.isEmpty() && (trimmed.front() == QLatin1Char(' ') || trimmed.front() == QLatin1Char('\t') || trimmed.front() == QLatin1Char('\r')))
                trimmed.remove(0, 1);
            while (!trimmed.isEmpty() && (trimmed.back() == QLatin1Char(' ') || trimmed.back() == QLatin1Char('\t') || trimmed.back() == QLatin1Char('\r')))
                trimmed.chop(1);
            if (!trimmed.isEmpty()) {
                message = trimmed;
                break;
            }
        }
        // Silent failures still get a message: "ffmpeg exited with code 1" after a normal exit,
        // "ffmpeg crashed" otherwise.
        if (message.isEmpty())
            message = process.exitStatus() == QProcess::NormalExit ? QStringLiteral("ffmpeg exited with code %1").arg(status)
                                                                    : QStringLiteral("ffmpeg crashed");
        qCWarning(lcRecognition).noquote() << "### [FFmpegService] ERROR: " + message;
        throw FFmpegError(FFmpegError::Kind::conversionFailed, message);
    });
    co_return co_await running;
}

QStringList FFmpegService::normalizeArguments(const QString& input, const QString& workingWAV, const QString& archiveOgg)
{
    // One input feeds two outputs, and each output's options come just before its file name. "-vn"
    // drops video and "-ac 1 -ar 16000" makes mono 16 kHz. The first output is 16-bit
    // little-endian PCM WAV and the second is Ogg Opus at 24 kbit/s in speech mode. "-y"
    // overwrites existing files and "-nostdin" keeps ffmpeg from reading input.
    return {QStringLiteral("-hide_banner"), QStringLiteral("-nostdin"), QStringLiteral("-y"), QStringLiteral("-i"), input,
            QStringLiteral("-vn"), QStringLiteral("-ac"), QStringLiteral("1"), QStringLiteral("-ar"), QStringLiteral("16000"),
            QStringLiteral("-acodec"), QStringLiteral("pcm_s16le"), QStringLiteral("-f"), QStringLiteral("wav"), workingWAV,
            QStringLiteral("-vn"), QStringLiteral("-ac"), QStringLiteral("1"), QStringLiteral("-ar"), QStringLiteral("16000"),
            QStringLiteral("-acodec"), QStringLiteral("libopus"), QStringLiteral("-b:a"), QStringLiteral("24k"),
            QStringLiteral("-application"), QStringLiteral("voip"), QStringLiteral("-f"), QStringLiteral("ogg"), archiveOgg};
}

QCoro::Task<FFmpegService::NormalizedFiles> FFmpegService::normalize(QString input, QString workingFolder, QString archiveFolder,
                                                                     QString baseName, CancelFlag cancelled)
{
    // Both folders are made before ffmpeg writes into them; a failure throws filesystem_error out
    // of normalize.
    createFolder(workingFolder);
    createFolder(archiveFolder);
    const QString workingWAV = QDir(workingFolder).filePath(baseName + QStringLiteral(".wav"));
    const QString archiveOgg = QDir(archiveFolder).filePath(baseName + QStringLiteral(".ogg"));
    // Old results are removed so that the existence checks below reflect only this run.
    QFile::remove(workingWAV);
    QFile::remove(archiveOgg);

    QStringList arguments = normalizeArguments(input, workingWAV, archiveOgg);
    qCInfo(lcRecognition).noquote() << "### [FFmpegService] NORMALIZE: " + QFileInfo(input).fileName() + " -> " + workingWAV + " + " + archiveOgg;
    QElapsedTimer elapsed;
    elapsed.start();

    // A co_await may not appear inside a catch handler, so the handlers only record the outcome,
    // and the retry and the cleanup run after them.
    bool retryWithBuiltInOpus = false;
    bool wasCancelled = false;
    try {
        co_await run(arguments, cancelled);
    } catch (const FFmpegError& error) {
        if (error.kind() == FFmpegError::Kind::cancelled)
            wasCancelled = true;
        else if (error.kind() != FFmpegError::Kind::conversionFailed || !error.detail().contains(QLatin1String("Unknown encoder 'libopus'")))
            throw;
        else
            retryWithBuiltInOpus = true;
    }
    if (retryWithBuiltInOpus) {
        // Clears whatever the failed first run may have left.
        QFile::remove(workingWAV);
        QFile::remove(archiveOgg);
        // The anchored pattern replaces only an argument that is exactly "libopus", so paths
        // containing that word stay intact: "-acodec libopus" becomes "-acodec opus".
        arguments.replaceInStrings(QRegularExpression(QStringLiteral("^libopus$")), QStringLiteral("opus"));
        try {
            co_await run(arguments, cancelled);
        } catch (const FFmpegError& error) {
            // A second failure of any other kind propagates; there is no third try.
            if (error.kind() != FFmpegError::Kind::cancelled)
                throw;
            wasCancelled = true;
        }
    }
    if (wasCancelled) {
        // The killed process may have written parts of both files.
        QFile::remove(workingWAV);
        QFile::remove(archiveOgg);
        throw FFmpegError(FFmpegError::Kind::cancelled);
    }

    // Elapsed milliseconds are shown as seconds with two decimals, for example 1234 ms as "1.23s".
    qCInfo(lcRecognition).noquote() << QStringLiteral("### [FFmpegService] NORMALIZE done in %1s").arg(static_cast<double>(elapsed.elapsed()) / 1000.0, 0, 'f', 2);
    // A zero exit is not taken as proof, so each output file is checked.
    if (!QFileInfo::exists(workingWAV))
        throw FFmpegError(FFmpegError::Kind::conversionFailed, QStringLiteral("ffmpeg did not produce the working WAV at ") + workingWAV);
    if (!QFileInfo::exists(archiveOgg))
        throw FFmpegError(FFmpegError::Kind::conversionFailed, QStringLiteral("ffmpeg did not produce the archive ogg at ") + archiveOgg);
    co_return NormalizedFiles{workingWAV, archiveOgg};
}
