#pragma once

#include <QByteArray>
#include <QMap>
#include <QString>

#include <atomic>
#include <functional>

// The members of a .nemo file (a tar, plain or gzip) that an import needs, read in one pass:
// model_config.yaml and the tokenizer vocabularies are kept in memory; model_weights.ckpt is read
// in place when the tar is not compressed (its data is one stretch of the file) and copied to a
// file of the caller's choosing otherwise. Entries are never extracted by their own names; an
// archive with an entry whose path leaves its folder, a link or a device, or a needed member
// given twice, is refused. Every failure is a NemoImportError.
class NemoArchive {
public:
    // Where the weights archive lies: `length` bytes of `path` from `offset` (-1: to the end).
    struct Location {
        QString path;
        qint64 offset = 0;
        qint64 length = -1;
    };

    static inline const QString configName = QStringLiteral("model_config.yaml");
    static inline const QString weightsName = QStringLiteral("model_weights.ckpt");

    // `progress` receives the fraction of the .nemo file read so far; `cancelled` is polled
    // between blocks.
    static NemoArchive read(const QString& nemoPath, const QString& weightsCopyPath,
        const std::function<void(double)>& progress, const std::atomic_bool* cancelled);

    const QByteArray& config() const { return m_config; }
    const Location& weights() const { return m_weights; }
    // Top-level members whose names end in "tokenizer.vocab" or "vocab.txt", by name.
    const QMap<QString, QByteArray>& vocabularies() const { return m_vocabularies; }

private:
    QByteArray m_config;
    Location m_weights;
    QMap<QString, QByteArray> m_vocabularies;
};
