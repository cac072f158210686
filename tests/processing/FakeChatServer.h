#pragma once

#include <QByteArray>
#include <QHash>
#include <QJsonObject>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QUrl>

#include <functional>

class QTcpServer;
class QTcpSocket;

// A small HTTP/1.1 server on 127.0.0.1 that answers like the chat-completions service. Each
// request is recorded; the answer comes from the handler (by default a reply with the content
// "ok"). An answer can be held until releaseHeld(), to stand for a slow service.
class FakeChatServer : public QObject {
    Q_OBJECT
public:
    struct Request {
        QByteArray method;
        QByteArray path;
        QHash<QByteArray, QByteArray> headers; // names in lower case
        QByteArray body;

        // The body as a JSON object (empty when it is none).
        QJsonObject json() const;
        // The "content" of the messages[index] of the body.
        QString messageContent(int index) const;
    };

    struct Response {
        int status = 200;
        QByteArray contentType = "application/json";
        QByteArray body;
        bool hold = false;
    };

    using Handler = std::function<Response(const Request&)>;

    FakeChatServer();
    ~FakeChatServer() override;

    QUrl baseUrl() const;
    void setHandler(Handler handler) { m_handler = std::move(handler); }
    // Answers every request with a chat reply whose first choice holds `content`.
    void replyWith(const QString& content);

    const QList<Request>& requests() const { return m_requests; }
    int heldCount() const { return static_cast<int>(m_held.size()); }
    // Sends every held answer now.
    void releaseHeld();

    static Response chatReply(const QString& content);
    static QByteArray chatReplyBody(const QString& content);

private:
    struct Held {
        QPointer<QTcpSocket> socket;
        Response response;
    };

    void onNewConnection();
    void onReadyRead(QTcpSocket* socket);
    void send(QTcpSocket* socket, const Response& response);

    QTcpServer* m_server;
    Handler m_handler;
    QHash<QTcpSocket*, QByteArray> m_buffers;
    QList<Request> m_requests;
    QList<Held> m_held;
};
