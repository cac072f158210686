#pragma once

#include <QString>

#include <qcoro/qcorotask.h>

#include <optional>

// Saves a copy of a history recording where the user chose. The copy is written next to the
// destination under a hidden temporary name and then moved into place, so an existing file there
// is replaced whole or not at all; the temporary file never stays behind.
class AudioRecordingExporter {
public:
    // The hidden temporary name used in the destination's folder.
    static QString temporaryName(const QString& extension);

    // Copies on the thread pool. Answers nothing on success, else the text for the user.
    static QCoro::Task<std::optional<QString>> saveCopy(QString source, QString destination);
    // The same work on the calling thread.
    static std::optional<QString> saveCopyNow(const QString& source, const QString& destination);
};
