#pragma once

#include <QByteArray>
#include <QString>

#include <exception>

// A failure of a model download or installation: an error domain, a code and the text shown in
// logs and handed to listeners.
class ModelDownloadError : public std::exception {
public:
    static constexpr char downloaderDomain[] = "ModelDownloader";

    ModelDownloadError(QString domain, int code, QString description);
    // An error of the downloader's own domain.
    static ModelDownloadError downloader(int code, const QString& description);

    const QString& domain() const { return m_domain; }
    int code() const { return m_code; }
    const QString& description() const { return m_description; }
    const char* what() const noexcept override { return m_what.constData(); }

    bool operator==(const ModelDownloadError& other) const
    {
        return m_domain == other.m_domain && m_code == other.m_code && m_description == other.m_description;
    }

private:
    QString m_domain;
    int m_code;
    QString m_description;
    QByteArray m_what;
};
