/*
 * Builds TLS material and Ed25519 keys for tests with OpenSSL. makeTestCertificates makes a
 * self-signed P-256 authority, then a server certificate for the given host that the authority
 * signs. It converts each one through PEM text into Qt's certificate and key types. The OpenSSL
 * objects sit in unique_ptrs that own their free functions, so they are released once the Qt
 * copies exist. Ed25519TestKey keeps its key behind a private struct, so the header names no
 * OpenSSL type, and any step that check rejects becomes a std::runtime_error.
 */
#include "TestCrypto.h"

#include <QHostAddress>
#include <QList>

#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>

#include <stdexcept>

namespace tamlo::test {

namespace {

using PKey = std::unique_ptr<EVP_PKEY, decltype(&EVP_PKEY_free)>;
using Cert = std::unique_ptr<X509, decltype(&X509_free)>;

// A failed OpenSSL step throws with what as its message, so a test stops there rather than going
// on with a null object.
void check(bool ok, const char *what)
{
    if (!ok)
        throw std::runtime_error(what);
}

PKey makeEcKey()
{
    PKey key(EVP_PKEY_Q_keygen(nullptr, nullptr, "EC", "P-256"), &EVP_PKEY_free);
    check(key != nullptr, "EC key generation failed");
    return key;
}

void addExtension(X509 *cert, X509 *issuer, int nid, const char *value)
{
    X509V3_CTX context;
    // The issuer certificate goes into the context so that extensions which read it, such as
    // authorityKeyIdentifier=keyid, can find the issuer's subject key identifier. For a
    // self-signed certificate, cert and issuer are the same object.
    X509V3_set_ctx(&context, issuer, cert, nullptr, nullptr, 0);
    X509_EXTENSION *extension = X509V3_EXT_conf_nid(nullptr, &context, nid, value);
    check(extension != nullptr, "certificate extension failed");
    // The local extension is freed right after being added, so each extension is released on the
    // success path.
    X509_add_ext(cert, extension, -1);
    X509_EXTENSION_free(extension);
}

// A certificate for key with common name cn, signed by issuerKey (itself when
// issuer is null).
Cert makeCertificate(EVP_PKEY *key, const char *cn, X509 *issuer, EVP_PKEY *issuerKey, long serial,
                     const QList<std::pair<int, QByteArray>> &extensions)
{
    Cert cert(X509_new(), &X509_free);
    check(cert != nullptr, "X509_new failed");
    // The version field counts from zero, so 2 means X.509 v3, the version that carries
    // extensions.
    X509_set_version(cert.get(), 2);
    ASN1_INTEGER_set(X509_get_serialNumber(cert.get()), serial);
    // Valid from one hour before now until one day after, so the certificate already counts as
    // started when it is used.
    X509_gmtime_adj(X509_getm_notBefore(cert.get()), -3600);
    X509_gmtime_adj(X509_getm_notAfter(cert.get()), 24 * 3600);
    X509_set_pubkey(cert.get(), key);
    X509_NAME *name = X509_get_subject_name(cert.get());
    X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC, reinterpret_cast<const unsigned char *>(cn), -1, -1, 0);
    // With no issuer, the issuer name is the certificate's own subject, which makes it
    // self-signed.
    X509_set_issuer_name(cert.get(), issuer ? X509_get_subject_name(issuer) : name);
    for (const auto &[nid, value] : extensions)
        addExtension(cert.get(), issuer ? issuer : cert.get(), nid, value.constData());
    // The authority passes its own key here, and the server certificate passes the authority's
    // key.
    check(X509_sign(cert.get(), issuerKey, EVP_sha256()) > 0, "X509_sign failed");
    return cert;
}

QByteArray pem(X509 *cert)
{
    // BIO_get_mem_data only points into the BIO's buffer, so the bytes are copied into a
    // QByteArray before the BIO is freed.
    BIO *bio = BIO_new(BIO_s_mem());
    PEM_write_bio_X509(bio, cert);
    char *data = nullptr;
    const long size = BIO_get_mem_data(bio, &data);
    QByteArray out(data, size);
    BIO_free(bio);
    return out;
}

QByteArray pem(EVP_PKEY *key)
{
    BIO *bio = BIO_new(BIO_s_mem());
    // No cipher and no passphrase: the key is written unencrypted, so QSslKey can read it without
    // a password.
    PEM_write_bio_PrivateKey(bio, key, nullptr, nullptr, 0, nullptr, nullptr);
    char *data = nullptr;
    const long size = BIO_get_mem_data(bio, &data);
    QByteArray out(data, size);
    BIO_free(bio);
    return out;
}

} // namespace

QSslConfiguration TestCertificates::serverConfiguration() const
{
    QSslConfiguration configuration = QSslConfiguration::defaultConfiguration();
    configuration.setLocalCertificateChain({server, authority});
    configuration.setPrivateKey(serverKey);
    configuration.setPeerVerifyMode(QSslSocket::VerifyNone); // clients present no certificate
    return configuration;
}

TestCertificates makeTestCertificates(const QString &host)
{
    const PKey authorityKey = makeEcKey();
    const Cert authority = makeCertificate(authorityKey.get(), "Tamlo Test Authority", nullptr, authorityKey.get(), 1,
                                           {{NID_basic_constraints, "critical,CA:TRUE"},
                                            {NID_key_usage, "critical,keyCertSign,cRLSign"},
                                            {NID_subject_key_identifier, "hash"}});
    const PKey serverKey = makeEcKey();
    const bool isAddress = !QHostAddress(host).isNull();
    const QByteArray altName = (isAddress ? "IP:" : "DNS:") + host.toLatin1();
    const Cert server =
        makeCertificate(serverKey.get(), host.toLatin1().constData(), authority.get(), authorityKey.get(), 2,
                        {{NID_basic_constraints, "critical,CA:FALSE"},
                         {NID_key_usage, "critical,digitalSignature"},
                         {NID_ext_key_usage, "serverAuth"},
                         {NID_subject_alt_name, altName},
                         {NID_authority_key_identifier, "keyid"}});
    TestCertificates out;
    // Each certificate and the key are read back from PEM text, because the Qt types are built
    // from that encoding.
    out.authority = QSslCertificate(pem(authority.get()));
    out.server = QSslCertificate(pem(server.get()));
    out.serverKey = QSslKey(pem(serverKey.get()), QSsl::Ec);
    return out;
}

struct Ed25519TestKey::Key
{
    PKey key{nullptr, &EVP_PKEY_free};
};

Ed25519TestKey::Ed25519TestKey()
    : m_key(std::make_unique<Key>())
{
    m_key->key.reset(EVP_PKEY_Q_keygen(nullptr, nullptr, "ED25519"));
    check(m_key->key != nullptr, "Ed25519 key generation failed");
}

Ed25519TestKey::~Ed25519TestKey() = default;

QByteArray Ed25519TestKey::publicKey() const
{
    // An Ed25519 public key is exactly 32 bytes. The size is passed in as the buffer's capacity
    // and written back by OpenSSL.
    QByteArray out(32, '\0');
    size_t size = size_t(out.size());
    check(EVP_PKEY_get_raw_public_key(m_key->key.get(), reinterpret_cast<unsigned char *>(out.data()), &size) == 1,
          "raw public key failed");
    return out;
}

QByteArray Ed25519TestKey::sign(QByteArrayView message) const
{
    std::unique_ptr<EVP_MD_CTX, decltype(&EVP_MD_CTX_free)> context(EVP_MD_CTX_new(), &EVP_MD_CTX_free);
    // Ed25519 signs the whole message in one pass, so no digest is named and a single
    // EVP_DigestSign call produces the 64-byte signature.
    check(EVP_DigestSignInit(context.get(), nullptr, nullptr, nullptr, m_key->key.get()) == 1, "sign init failed");
    QByteArray out(64, '\0');
    size_t size = size_t(out.size());
    check(EVP_DigestSign(context.get(), reinterpret_cast<unsigned char *>(out.data()), &size,
                         reinterpret_cast<const unsigned char *>(message.data()), size_t(message.size())) == 1,
          "sign failed");
    return out;
}

} // namespace tamlo::test
