#pragma once

#include <QList>
#include <QObject>
#include <QString>
#include <QUrl>

#include <chrono>

class QLocalServer;
class QLocalSocket;

namespace tamlo {

// One running program per person. The first start listens on a local socket that
// only its user can reach; a later start hands its URL arguments to it and ends.
// That is how a sign-in callback opened by the browser ("tamlo://auth-callback…")
// reaches the running program, and how starting the program again brings it forward.
//
// The message is the URLs as UTF-8 lines, at most kMaxMessageBytes; the listener
// reads it from connections of its own user only (the socket's permissions and the
// peer's credentials) and ignores anything that is not a URL with a scheme. A start
// hands its URLs only to a listener of its own user, and only through a folder that
// belongs to that user alone; in any other folder it runs on its own.
class SingleInstance final : public QObject
{
    Q_OBJECT
public:
    static constexpr qint64 kMaxMessageBytes = 64 * 1024;
    static constexpr int kMaxUrls = 16;

    // name: the socket's name; a path when it contains "/".
    explicit SingleInstance(QString name, QObject *parent = nullptr);
    ~SingleInstance() override;

    // The socket of a program with this identifier: in $XDG_RUNTIME_DIR when it is
    // set, else in the folder "tamlo-<uid>" of the temporary folder, which claim()
    // makes owner-only.
    static QString socketName(const QString &applicationId);

    // True when this process is now the running program (it listens). False when
    // another one runs: the URLs were handed to it (or could not be, which is logged).
    bool claim(const QList<QUrl> &urls, std::chrono::milliseconds timeout = std::chrono::seconds(2));

    bool isListening() const;

    // The arguments of a command line that are URLs (a scheme and something after it).
    static QList<QUrl> urlArguments(const QStringList &arguments);
    // The URLs of one message.
    static QList<QUrl> parseMessage(const QByteArray &message);
    static QByteArray makeMessage(const QList<QUrl> &urls);

signals:
    // Another start of the program, with its URLs (possibly none).
    void messageReceived(const QList<QUrl> &urls);

private:
    bool send(const QList<QUrl> &urls, std::chrono::milliseconds timeout);
    bool listen();
    void onNewConnection();
    void readFrom(QLocalSocket *socket);

    QString m_name;
    QLocalServer *m_server = nullptr;
};

} // namespace tamlo
