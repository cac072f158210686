#pragma once

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QObject>
#include <QString>
#include <QUrl>

class QTcpServer;
class QTcpSocket;

// A small HTTP/1.1 server on 127.0.0.1 that serves files (models, website icons). Each path answers with a queue of
// responses, one per request (the last one repeats); every request path is recorded.
class ModelFileServer : public QObject {
    Q_OBJECT
public:
    struct Response {
        int status = 200;
        QByteArray body;
        // Without a length the body ends when the connection closes.
        bool sendLength = true;
    };

    ModelFileServer();
    ~ModelFileServer() override;

    QUrl url(const QString& path) const;
    void serve(const QString& path, QList<Response> responses);
    const QStringList& requestedPaths() const { return m_requested; }

private:
    void onReadyRead(QTcpSocket* socket);

    QTcpServer* m_server;
    QHash<QString, QList<Response>> m_responses;
    QHash<QTcpSocket*, QByteArray> m_buffers;
    QStringList m_requested;
};
