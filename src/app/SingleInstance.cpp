#include "app/SingleInstance.h"

#include "platform/Log.h"

#include <QDir>
#include <QFile>
#include <QLocalServer>
#include <QLocalSocket>
#include <QTimer>

#include <cerrno>
#include <memory>
#include <optional>

#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

namespace tamlo {

namespace {

// The peer of a local socket (the one that connected, or the one listening) runs as
// our user.
bool isOwnUser(QLocalSocket &socket)
{
    struct ucred credentials = {};
    socklen_t length = sizeof(credentials);
    const int fd = int(socket.socketDescriptor());
    if (fd < 0 || ::getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &credentials, &length) != 0)
        return false;
    return credentials.uid == ::getuid();
}

// The folder of the socket is a folder of our user that nobody else may enter or
// change; a missing one is made so. Nothing when it is fine, else what is wrong.
std::optional<QString> problemWithFolder(const QString &folder)
{
    const QByteArray native = QFile::encodeName(folder);
    if (::mkdir(native.constData(), 0700) != 0 && errno != EEXIST)
        return QStringLiteral("cannot be created");
    struct stat st
    {};
    if (::lstat(native.constData(), &st) != 0 || !S_ISDIR(st.st_mode))
        return QStringLiteral("is not a folder");
    if (st.st_uid != ::getuid())
        return QStringLiteral("belongs to another user");
    if ((st.st_mode & 0077) != 0)
        return QStringLiteral("is open to other users");
    return std::nullopt;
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
    QString folder = qEnvironmentVariable("XDG_RUNTIME_DIR");
    if (folder.isEmpty())
        folder = QDir::tempPath() + QStringLiteral("/tamlo-") + QString::number(::getuid());
    return folder + u'/' + applicationId + QStringLiteral(".instance");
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
    // Anyone who can change the folder could listen in our place and take the
    // sign-in callback, or make every start hand itself over and end.
    if (const qsizetype slash = m_name.lastIndexOf(u'/'); slash > 0) {
        const QString folder = m_name.left(slash);
        if (const std::optional<QString> problem = problemWithFolder(folder)) {
            log::print(QStringLiteral("⚠️ [SingleInstance] The folder ") + folder + QStringLiteral(" ") + *problem +
                       QStringLiteral("; this start runs on its own and takes no addresses from later starts"));
            return true;
        }
    }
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
    if (!isOwnUser(socket)) {
        log::print(QStringLiteral("⚠️ [SingleInstance] The program listening on ") + m_name +
                   QStringLiteral(" runs as another user; nothing was handed to it"));
        socket.abort();
        return false;
    }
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
        if (!isOwnUser(*socket)) {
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

#include "moc_SingleInstance.cpp"
