#pragma once

#include <QByteArray>
#include <QString>

#include <atomic>
#include <exception>

// Why importing a .nemo model failed. Each kind has one user-facing message; `detail` names the
// member, key, tensor or value concerned, for the log.
class NemoImportError : public std::exception {
public:
    enum class Kind {
        fileUnreadable,     // the .nemo file cannot be opened or read
        archiveDamaged,     // not a tar, truncated, or a member cut short
        memberMissing,      // the configuration, the weights or the tokenizer is absent
        unsafeArchive,      // a path leaving the folder, a link, a member given twice
        configInvalid,      // model_config.yaml unreadable, a key missing or of the wrong type
        unsupportedModel,   // a value the engine does not run
        checkpointDamaged,  // the weights archive or its pickle is inconsistent
        unsafeCheckpoint,   // the pickle asks for something a state dict never needs
        tensorMismatch,     // a weight missing, unexpected or of the wrong shape or type
        writeFailed,        // the model folder cannot be written (disk full, no permission)
        cancelled,
    };

    NemoImportError(Kind kind, const QString& detail = {});

    Kind kind() const { return m_kind; }
    const QString& detail() const { return m_detail; }
    QString userMessage() const { return userMessage(m_kind); }
    static QString userMessage(Kind kind);
    // Throws a `cancelled` error once the flag (if any) is set.
    static void throwIfCancelled(const std::atomic_bool* cancelled);
    // The message followed by the detail.
    const char* what() const noexcept override;

private:
    Kind m_kind;
    QString m_detail;
    QByteArray m_what;
};
