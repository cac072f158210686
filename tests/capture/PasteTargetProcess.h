#pragma once

#include <QProcess>
#include <QString>
#include <QStringList>

#include <optional>

// Runs the paste target program (PasteTarget.cpp) as a separate process and reads its replies.
// Every wait runs the event loop, so this process keeps serving the clipboard meanwhile.
class PasteTargetProcess {
public:
    struct FieldText {
        qint64 monotonicNs = 0;
        QString text;
    };

    PasteTargetProcess();
    ~PasteTargetProcess();

    // Starts it and waits until its window is active with the field focused.
    bool start(int timeoutMs = 10000);
    // Sends one command and answers the first reply line starting with `replyPrefix`.
    std::optional<QString> command(const QString& line, const QString& replyPrefix, int timeoutMs = 5000);
    // Waits until the field reports `expected`; answers when it did.
    std::optional<FieldText> waitForFieldText(const QString& expected, int timeoutMs = 5000);
    QString errors() const;
    qint64 processId() const { return m_process.processId(); }

private:
    std::optional<QString> takeLine(const QString& prefix, int timeoutMs);
    void readLines();

    QProcess m_process;
    QByteArray m_buffer;
    QStringList m_lines;
};
