#pragma once

#include "store/SealedBox.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <optional>
#include <vector>

namespace tamlo {

class Clock;

// The key pairs that seal what waits for the session key (SealedBox), each in a file
// of the product folder. The regular pair's file holds its public half, then its
// private half sealed with the session key, so nothing that opens what waits lies in
// the clear. Before the session key has ever been had on this computer there is no
// such pair yet: an interim pair's file then holds both halves, owner-only (as the key
// file of a desktop without a keyring does), until the session key is had.
//
// Any thread; the caller keeps to one writer at a time.
class PendingKeyPairs
{
public:
    // clock: the time in the names of what is set aside.
    PendingKeyPairs(const QString &productFolder, const QString &regularFileName, const QString &interimFileName,
                    const Clock &clock);

    const QString &regularPath() const { return m_regularPath; }
    const QString &interimPath() const { return m_interimPath; }

    // The regular pair's public half; nothing when there is no such pair.
    std::optional<QByteArray> regularPublicKey() const;
    // Its private half, when the session key opens it.
    std::optional<QByteArray> regularPrivateKey(const QByteArray &sessionKey) const;
    // Makes the regular pair unless the session key opens one, and says so when it
    // cannot (the line says why).
    void ensureRegular(const QByteArray &sessionKey) const;

    // The interim pair. Its private half opens what waits, so only this user's regular,
    // owner-only file whose halves belong together serves: anything else may be
    // another's key, or one that cannot open what is sealed to it, and is set aside and
    // said. A file whose only fault is its mode (a copy or a restore of the data folder
    // widens it) still holds the key of what was sealed to it: it is renamed
    // "<interim file>.superseded-<UTC time>", narrowed to its owner and said, and opens
    // that (interimPrivateKeys) until the interim pairs are removed; nothing new is sealed to
    // a key others may have read.
    std::optional<SealedBox::KeyPair> interim() const;
    // The private halves that open what was sealed for later to an interim pair: the
    // interim pair's (interim), then the superseded pairs', each from a regular file of
    // this user whose halves belong together.
    std::vector<QByteArray> interimPrivateKeys() const;
    // Whether an interim pair's file, or a superseded one, is there.
    bool hasInterim() const;
    // The public half to seal for later with: the regular pair's, else the interim
    // pair's, which is made (and said) when there is none. Nothing, with why, when
    // neither can be had.
    std::optional<QByteArray> sealingKey(QString *error) const;
    // Overwrites and removes the interim pair's file and the superseded ones; false, with
    // the reason, when one stays.
    bool removeInterim(QString *error) const;

private:
    std::optional<QByteArray> readKeyFile(const QString &path, qsizetype size) const;
    // The two halves an interim pair's file holds, whether or not they belong together.
    std::optional<SealedBox::KeyPair> readInterimPairFile(const QString &path) const;
    QStringList supersededPaths() const;

    const QString m_productFolder;
    const QString m_regularPath;
    const QString m_interimPath;
    const Clock &m_clock;
};

} // namespace tamlo
