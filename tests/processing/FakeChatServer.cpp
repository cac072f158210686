/*
 * A test HTTP server on loopback. It accepts connections, buffers each socket's bytes until the
 * headers and the body given by Content-Length have arrived, records the parsed request, and asks
 * the current handler for a response. The response is either written at once, after which the
 * connection closes, or parked until releaseHeld(). The constructor installs a handler that
 * replies "ok". The per-socket buffers are keyed by pointer and dropped when the socket is
 * destroyed.
 */
#include "FakeChatServer.h"

#include <QHostAddress>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTcpServer>
#include <QTcpSocket>

QJsonObject FakeChatServer::Request::json() const
{
    // A body that is not a JSON object gives an empty object.
    return QJsonDocument::fromJson(body).object();
}

QString FakeChatServer::Request::messageContent(int index) const
{
    // An index out of range gives an undefined value and so an empty string, with no failure.
    return json().value(QLatin1String("messages")).toArray().at(index).toObject().value(QLatin1String("content")).toString();
}

FakeChatServer::FakeChatServer()
    : m_server(new QTcpServer(this))
{
    replyWith(QStringLiteral("ok"));
    connect(m_server, &QTcpServer::newConnection, this, &FakeChatServer::onNewConnection);
    // Port 0 lets the system pick a free port, and baseUrl() reads it back.
    m_server->listen(QHostAddress::LocalHost, 0);
}

FakeChatServer::~FakeChatServer() = default;

QUrl FakeChatServer::baseUrl() const
{
    return QUrl(QStringLiteral("http://127.0.0.1:%1").arg(m_server->serverPort()));
}

void FakeChatServer::replyWith(const QString& content)
{
    m_handler = [content](const Request&) { return chatReply(content); };
}

QByteArray FakeChatServer::chatReplyBody(const QString& content)
{
    const QJsonObject message{{QStringLiteral("role"), QStringLiteral("assistant")}, {QStringLiteral("content"), content}};
    const QJsonObject choice{{QStringLiteral("index"), 0}, {QStringLiteral("message"), message}, {QStringLiteral("finish_reason"), QStringLiteral("stop")}};
    const QJsonObject reply{{QStringLiteral("id"), QStringLiteral("chatcmpl-test")},
                            {QStringLiteral("object"), QStringLiteral("chat.completion")},
                            {QStringLiteral("choices"), QJsonArray{choice}}};
    return QJsonDocument(reply).toJson(QJsonDocument::Compact);
}

FakeChatServer::Response FakeChatServer::chatReply(const QString& content)
{
    Response response;
    response.body = chatReplyBody(content);
    return response;
}

void FakeChatServer::releaseHeld()
{
    // The list is emptied before anything is sent, so the loop works on a copy. Sockets that were
    // destroyed in the meantime show as null through QPointer and are skipped.
    const QList<Held> held = std::exchange(m_held, {});
    for (const Held& entry : held) {
        if (entry.socket)
            send(entry.socket, entry.response);
    }
}

void FakeChatServer::onNewConnection()
{
    // One signal can stand for several pending connections, so all of them are taken.
    while (QTcpSocket* socket = m_server->nextPendingConnection()) {
        connect(socket, &QTcpSocket::readyRead, this, [this, socket] { onReadyRead(socket); });
        connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
        // The buffer map must not keep a key for a socket that has been deleted.
        connect(socket, &QObject::destroyed, this, [this, socket] { m_buffers.remove(socket); });
    }
}

void FakeChatServer::onReadyRead(QTcpSocket* socket)
{
    QByteArray& buffer = m_buffers[socket];
    buffer += socket->readAll();
    // Without the blank line the headers are incomplete. The bytes stay buffered, and the next
    // readyRead tries again with more of them.
    const qsizetype headerEnd = buffer.indexOf("\r\n\r\n");
    if (headerEnd < 0)
        return;

    Request request;
    // Splitting on '\n' leaves a '\r' at the end of each line, and the trimmed() calls below
    // remove it.
    const QList<QByteArray> lines = buffer.left(headerEnd).split('\n');
    const QList<QByteArray> requestLine = lines.value(0).trimmed().split(' ');
    request.method = requestLine.value(0);
    request.path = requestLine.value(1);
    for (qsizetype i = 1; i < lines.size(); ++i) {
        const qsizetype colon = lines[i].indexOf(':');
        if (colon > 0)
            request.headers.insert(lines[i].left(colon).trimmed().toLower(), lines[i].mid(colon + 1).trimmed());
    }
    const qsizetype length = request.headers.value("content-length", "0").toLongLong();
    // headerEnd + 4 skips the blank line. Until the whole body has arrived, parsing is done again
    // on each read.
    if (buffer.size() < headerEnd + 4 + length)
        return;
    request.body = buffer.mid(headerEnd + 4, length);
    // Any bytes after the body are dropped, since each connection carries a single exchange.
    buffer.clear();
    m_requests.append(request);

    const Response response = m_handler(request);
    if (response.hold)
        m_held.append(Held{socket, response});
    else
        send(socket, response);
}

void FakeChatServer::send(QTcpSocket* socket, const Response& response)
{
    // The reason phrase is always "Status", whatever the code.
    QByteArray head = "HTTP/1.1 " + QByteArray::number(response.status) + " Status\r\n";
    head += "Content-Type: " + response.contentType + "\r\n";
    head += "Content-Length: " + QByteArray::number(response.body.size()) + "\r\n";
    head += "Connection: close\r\n\r\n";
    socket->write(head + response.body);
    socket->flush();
    // Closing after the reply is what makes each connection carry one request.
    socket->disconnectFromHost();
}

#include "moc_FakeChatServer.cpp"
