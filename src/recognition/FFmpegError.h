#pragma once

#include <QByteArray>
#include <QString>

#include <exception>

// A failure of media normalisation, with the text shown to the user.
class FFmpegError : public std::exception {
public:
    enum class Kind { conversionFailed, unsupportedFormat, binaryNotFound, cancelled };

    explicit FFmpegError(Kind kind, const QString& detail = {});

    Kind kind() const { return m_kind; }
    const QString& detail() const { return m_detail; }
    QString localizedDescription() const;
    const char* what() const noexcept override { return m_what.constData(); }

private:
    Kind m_kind;
    QString m_detail;
    QByteArray m_what;
};
