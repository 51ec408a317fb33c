#include "app/SingleInstance.h"

#include "platform/Log.h"

#include <QLocalServer>
#include <QLocalSocket>
#include <QTimer>

#include <memory>

#include <sys/socket.h>
#include <unistd.h>

namespace tamlo {

namespace {

// The peer of a local socket runs as our user.
bool isOwnUser(QLocalSocket *socket)
{
    struct ucred credentials = {};
    socklen_t length = sizeof(credentials);
    const int fd = int(socket->socketDescriptor());
    if (fd < 0 || ::getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &credentials, &length) != 0)
        return false;
    return credentials.uid == ::getuid();
}

constexpr int kReadTimeoutMs = 5000;

} // namespace

SingleInstance::SingleInstance(QString name, QObject *parent)
    : QObject(parent)
    , m_name(std::move(name))
{}

SingleInstance::~SingleInstance() = default;

QString SingleInstance::socketName(const QString &applicationId)
{
    const QString runtime = qEnvironmentVariable("XDG_RUNTIME_DIR");
    if (!runtime.isEmpty())
        return runtime + u'/' + applicationId + QStringLiteral(".instance");
    return applicationId + QStringLiteral(".instance-") + QString::number(::getuid());
}

bool SingleInstance::isListening() const
{
    return m_server && m_server->isListening();
}

QList<QUrl> SingleInstance::urlArguments(const QStringList &arguments)
{
    QList<QUrl> urls;
    for (const QString &argument : arguments) {
        const QUrl url(argument, QUrl::StrictMode);
        if (url.isValid() && !url.scheme().isEmpty() && argument.size() > url.scheme().size() + 1 &&
            argument.startsWith(url.scheme() + u':'))
            urls << url;
    }
    return urls;
}

QByteArray SingleInstance::makeMessage(const QList<QUrl> &urls)
{
    QByteArray message;
    for (const QUrl &url : urls)
        message += url.toEncoded() + '\n';
    return message;
}

QList<QUrl> SingleInstance::parseMessage(const QByteArray &message)
{
    QList<QUrl> urls;
    for (const QByteArray &line : message.split('\n')) {
        if (line.isEmpty())
            continue;
        const QUrl url = QUrl::fromEncoded(line, QUrl::StrictMode);
        if (url.isValid() && !url.scheme().isEmpty())
            urls << url;
        if (urls.size() == kMaxUrls)
            break;
    }
    return urls;
}

bool SingleInstance::claim(const QList<QUrl> &urls, std::chrono::milliseconds timeout)
{
    if (send(urls, timeout))
        return false;
    if (listen())
        return true;
    // Another start may have won the race since our first try.
    if (send(urls, timeout))
        return false;
    // A socket left behind by a program that ended without closing it.
    QLocalServer::removeServer(m_name);
    if (listen())
        return true;
    TAMLO_DEBUG(QStringLiteral("[SingleInstance] Neither listening nor reaching the running program"));
    return true;
}

bool SingleInstance::send(const QList<QUrl> &urls, std::chrono::milliseconds timeout)
{
    QLocalSocket socket;
    socket.connectToServer(m_name);
    if (!socket.waitForConnected(int(timeout.count())))
        return false;
    const QByteArray message = makeMessage(urls).left(kMaxMessageBytes);
    socket.write(message);
    if (!socket.waitForBytesWritten(int(timeout.count())) && socket.bytesToWrite() > 0)
        TAMLO_DEBUG(QStringLiteral("[SingleInstance] The running program did not take the message"));
    socket.disconnectFromServer();
    if (socket.state() != QLocalSocket::UnconnectedState)
        socket.waitForDisconnected(int(timeout.count()));
    return true;
}

bool SingleInstance::listen()
{
    if (!m_server) {
        m_server = new QLocalServer(this);
        // The socket file is for this user alone.
        m_server->setSocketOptions(QLocalServer::UserAccessOption);
        connect(m_server, &QLocalServer::newConnection, this, &SingleInstance::onNewConnection);
    }
    return m_server->listen(m_name);
}

void SingleInstance::onNewConnection()
{
    while (QLocalSocket *socket = m_server->nextPendingConnection()) {
        if (!isOwnUser(socket)) {
            socket->abort();
            socket->deleteLater();
            continue;
        }
        readFrom(socket);
    }
}

void SingleInstance::readFrom(QLocalSocket *socket)
{
    // Freed with the socket's connections.
    const auto buffer = std::make_shared<QByteArray>();
    connect(socket, &QLocalSocket::readyRead, this, [socket, buffer] {
        buffer->append(socket->readAll());
        // Too much for a list of addresses: not one of ours.
        if (buffer->size() > kMaxMessageBytes)
            socket->abort();
    });
    connect(
        socket, &QLocalSocket::disconnected, this,
        [this, socket, buffer] {
            if (buffer->size() <= kMaxMessageBytes)
                buffer->append(socket->readAll());
            if (buffer->size() <= kMaxMessageBytes)
                emit messageReceived(parseMessage(*buffer));
            socket->deleteLater();
        },
        Qt::SingleShotConnection);
    // A peer that never hangs up is dropped.
    QTimer::singleShot(kReadTimeoutMs, socket, [socket] { socket->abort(); });
}

} // namespace tamlo
