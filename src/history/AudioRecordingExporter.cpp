/*
 * Copies a history recording to a path the user chose. It first writes a hidden temporary copy in
 * the destination's folder, then renames that copy over the destination. The result is either
 * nothing or a message for the user. saveCopy runs the same steps on the thread pool and resumes
 * the awaiting coroutine with that result.
 */
#include "history/AudioRecordingExporter.h"

#include "platform/UuidText.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QtConcurrent/QtConcurrentRun>

#include <qcoro/qcorofuture.h>

#include <filesystem>
#include <system_error>

QString AudioRecordingExporter::temporaryName(const QString& extension)
{
    // Example: for the extension "wav" the name is a leading dot, a fixed prefix, a fresh
    // uppercase UUID and ".wav", so each export gets its own name.
    return QStringLiteral(".Quillvoice-export-") + UuidText::makeUpper() + QStringLiteral(".") + extension;
}

std::optional<QString> AudioRecordingExporter::saveCopyNow(const QString& source, const QString& destination)
{
    const QFileInfo sourceInfo(source);
    const QFileInfo destinationInfo(destination);
    // Both resolved through their links: saving onto the recording itself would lose it.
    if (destinationInfo.exists() && sourceInfo.exists() && sourceInfo.canonicalFilePath() == destinationInfo.canonicalFilePath())
        return QStringLiteral("Choose a different location so the saved recording stays in History.");

    // The temporary copy sits in the destination's own folder, so the rename that follows stays
    // within one file system.
    const QString temporary = QDir(destinationInfo.absolutePath()).filePath(temporaryName(sourceInfo.suffix()));
    std::optional<QString> failure;
    QFile input(source);
    if (!input.copy(temporary)) {
        failure = input.errorString();
    } else {
        std::error_code error;
        // rename(2) replaces an existing destination in one step.
        std::filesystem::rename(temporary.toStdString(), destinationInfo.absoluteFilePath().toStdString(), error);
        if (error)
            failure = QString::fromStdString(error.message());
    }
    // This runs on success too: after the rename the temporary path no longer exists and the
    // removal finds nothing.
    QFile::remove(temporary);
    if (failure)
        return QStringLiteral("The audio recording could not be saved: ") + *failure;
    return std::nullopt;
}

QCoro::Task<std::optional<QString>> AudioRecordingExporter::saveCopy(QString source, QString destination)
{
    QFuture<std::optional<QString>> work = QtConcurrent::run([source, destination] { return saveCopyNow(source, destination); });
    co_return co_await work;
}
