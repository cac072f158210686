/*
 * Answers HTTP requests on a loopback port from per-path queues of canned responses. The
 * constructor listens on a free port, and every accepted socket feeds its bytes to onReadyRead,
 * which collects them until the header block ends. It then reads the path from the request line,
 * records it, and picks a response from the queue that serve() filled. It writes that response
 * with "Connection: close" and closes the socket, which deletes itself once disconnected.
 */
#include "ModelFileServer.h"

#include <QHostAddress>
#include <QTcpServer>
#include <QTcpSocket>

ModelFileServer::ModelFileServer()
    : m_server(new QTcpServer(this))
{
    // Port 0 lets the system choose a free port, which url() reads back.
    m_server->listen(QHostAddress::LocalHost, 0);
    connect(m_server, &QTcpServer::newConnection, this, [this] {
        while (QTcpSocket* socket = m_server->nextPendingConnection()) {
            connect(socket, &QTcpSocket::readyRead, this, [this, socket] { onReadyRead(socket); });
            connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
        }
    });
}

ModelFileServer::~ModelFileServer() = default;

QUrl ModelFileServer::url(const QString& path) const
{
    return QUrl(QStringLiteral("http://127.0.0.1:%1%2").arg(m_server->serverPort()).arg(path));
}

void ModelFileServer::serve(const QString& path, QList<Response> responses)
{
    // A second call for the same path replaces its queue.
    m_responses.insert(path, std::move(responses));
}

void ModelFileServer::onReadyRead(QTcpSocket* socket)
{
    QByteArray& buffer = m_buffers[socket];
    buffer += socket->readAll();
    if (!buffer.contains("\r\n\r\n"))
        return;
    const QList<QByteArray> requestLine = buffer.left(buffer.indexOf("\r\n")).split(' ');
    m_buffers.remove(socket);
    // The raw request target is the key, so a query string is part of the path that must match.
    const QString path = requestLine.size() > 1 ? QString::fromUtf8(requestLine.at(1)) : QString();
    m_requested.append(path);

    Response response{404, QByteArrayLiteral("not found"), true};
    auto found = m_responses.find(path);
    if (found != m_responses.end() && !found->isEmpty())
        response = found->size() > 1 ? found->takeFirst() : found->first();

    QByteArray head = "HTTP/1.1 " + QByteArray::number(response.status) + " Status\r\nContent-Type: application/octet-stream\r\n";
    if (response.sendLength)
        head += "Content-Length: " + QByteArray::number(response.body.size()) + "\r\n";
    head += "Connection: close\r\n\r\n";
    socket->write(head + response.body);
    socket->disconnectFromHost();
}

#include "moc_ModelFileServer.cpp"
