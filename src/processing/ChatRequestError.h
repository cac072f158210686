#pragma once

#include <QByteArray>
#include <QString>

#include <exception>

// Base of every error a chat request raises: the provider's own errors, a failed transfer and a
// reply that cannot be read. Each carries the one text the user may be shown.
class ChatRequestError : public std::exception {
public:
    explicit ChatRequestError(const QString& description);

    QString localizedDescription() const { return m_description; }
    const char* what() const noexcept override { return m_utf8.constData(); }

private:
    QString m_description;
    QByteArray m_utf8;
};
