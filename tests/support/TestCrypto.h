#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QSslCertificate>
#include <QSslConfiguration>
#include <QSslKey>
#include <QString>

#include <memory>

namespace tamlo::test {

// A certificate authority made for one test and a server certificate it signed, so
// HTTPS doubles run with certificate checks on: the client trusts `authority`
// (and nothing else of ours), the server presents `server`.
struct TestCertificates
{
    QSslCertificate authority;
    QSslCertificate server;
    QSslKey serverKey;

    // The server side: certificate, key, and the authority as its chain.
    QSslConfiguration serverConfiguration() const;
};

// A fresh authority and a one-day server certificate for host (an IP address or a
// name), P-256 keys.
TestCertificates makeTestCertificates(const QString &host = QStringLiteral("127.0.0.1"));

// An Ed25519 key pair made for one test, to sign what the code under test verifies.
class Ed25519TestKey
{
public:
    Ed25519TestKey();
    ~Ed25519TestKey();
    Ed25519TestKey(const Ed25519TestKey &) = delete;
    Ed25519TestKey &operator=(const Ed25519TestKey &) = delete;

    // 32 raw bytes.
    QByteArray publicKey() const;
    // 64 bytes.
    QByteArray sign(QByteArrayView message) const;

private:
    struct Key;
    std::unique_ptr<Key> m_key;
};

} // namespace tamlo::test
