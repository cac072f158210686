#pragma once

#include <QByteArray>
#include <QMap>
#include <QString>

#include <atomic>
#include <functional>

// The members of a .nemo file (a tar, plain or gzip) that an import needs, read in one pass:
// model_config.yaml and the tokenizer vocabularies are kept in memory, model_weights.ckpt is
// copied to a file of the caller's choosing. Entries are never extracted by their own names; an
// archive with an entry whose path leaves its folder, a link or a device, or a needed member
// given twice, is refused. Every failure is a NemoImportError.
class NemoArchive {
public:
    static inline const QString configName = QStringLiteral("model_config.yaml");
    static inline const QString weightsName = QStringLiteral("model_weights.ckpt");

    // `progress` receives the fraction of the .nemo file read so far; `cancelled` is polled
    // between blocks.
    static NemoArchive read(const QString& nemoPath, const QString& weightsCopyPath,
        const std::function<void(double)>& progress, const std::atomic_bool* cancelled);

    const QByteArray& config() const { return m_config; }
    // Top-level members whose names end in "tokenizer.vocab" or "vocab.txt", by name.
    const QMap<QString, QByteArray>& vocabularies() const { return m_vocabularies; }

private:
    QByteArray m_config;
    QMap<QString, QByteArray> m_vocabularies;
};
