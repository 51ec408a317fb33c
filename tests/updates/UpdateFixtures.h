#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QTemporaryDir>

namespace tamlo::test {

// One entry of a test archive.
struct ArchiveEntry
{
    enum class Type { file, folder, symlink, hardlink, fifo };
    QString path;
    QByteArray content;
    int mode = 0644;
    Type type = Type::file;
    QString linkTarget;
};

// A gzip-compressed tar archive of the entries, in memory.
QByteArray makeTarGz(const QList<ArchiveEntry> &entries);

// The installed tree of a Tamlo version as CPack packs it: bin/tamlo and
// share/tamlo/Info.json under one top folder (none when top is empty). bundleVersion
// is the version written inside (the version itself unless given).
QList<ArchiveEntry> tamloTree(const QString &version, const QString &top = QStringLiteral("Tamlo-Linux"),
                              const QString &bundleVersion = {});

// A self-updating installation in a temporary folder: <root>/versions/<version>
// holding tamloTree(version) and <root>/current linking to it.
class TestInstallation
{
public:
    explicit TestInstallation(const QString &version);

    QString root() const { return m_dir.path(); }
    // The running program as the process sees itself (/proc/self/exe): the file in
    // its version folder, whatever "current" says by now.
    QString program() const { return m_program; }
    // Where "current" points, relative to the root ("versions/1.0").
    QString currentTarget() const;
    // The version folders present.
    QStringList versions() const;
    QString programText(const QString &version) const;

private:
    QTemporaryDir m_dir;
    QString m_program;
};

} // namespace tamlo::test
