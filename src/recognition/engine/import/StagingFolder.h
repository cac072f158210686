#pragma once

#include <QString>

// A hidden folder beside `destination` (".<name>.importing") where a model is written; commit()
// puts it in the destination's place in one rename, exchanging it with a folder already there,
// which is then removed. Until then the destination is untouched; without a commit the staging
// folder is removed. A staging folder left by a crash is removed when the next one is made.
class StagingFolder {
public:
    // Throws NemoImportError (writeFailed) when the folder cannot be made.
    explicit StagingFolder(const QString& destination);
    ~StagingFolder();
    StagingFolder(const StagingFolder&) = delete;
    StagingFolder& operator=(const StagingFolder&) = delete;

    QString path() const { return m_path; }
    QString filePath(const QString& name) const;
    // Flushes the folder to disk and renames it into place. Throws NemoImportError (writeFailed).
    void commit();

private:
    QString m_destination;
    QString m_path;
    bool m_committed = false;
};
