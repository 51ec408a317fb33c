#pragma once

#include <QString>

#include <optional>

namespace tamlo {

// Where the running program is installed, and whether it can update itself.
//
// An installation that updates itself keeps every version side by side and runs
// through a "current" link, which an update replaces in one rename:
//
//   <root>/current -> versions/1.4.2
//   <root>/versions/1.4.2/bin/tamlo
//   <root>/versions/1.4.2/share/tamlo/Info.json
//   <root>/downloads/          archives while they arrive
//
// A program in a build folder, or in any other place (a system folder, a plain
// unpacked archive, a folder it may not write) gets its updates from where it came.
class UpdateInstallation
{
public:
    enum class Kind { selfUpdating, buildTree, elsewhere };

    // The installation of the program file (followed through links).
    static UpdateInstallation locate(const QString &programPath);

    Kind kind() const { return m_kind; }
    bool canInstall() const { return m_kind == Kind::selfUpdating; }
    // Why updates are not installed here; empty when they are.
    QString unavailableReason() const;

    QString root() const { return m_root; }
    // The program to start after an update: through the "current" link when this
    // installation updates itself, otherwise the program file itself.
    QString launchProgram() const;
    QString downloadsFolder() const;

    // Unpacks a verified archive of version next to the running installation, checks
    // that it holds that version of the program and that it is newer than
    // runningVersion, and switches "current" to it. Nothing when it is in place;
    // otherwise the reason, and the running installation is untouched. Blocking:
    // run it off the main thread.
    std::optional<QString> install(const QString &archivePath, const QString &version,
                                   const QString &runningVersion) const;

private:
    Kind m_kind = Kind::elsewhere;
    QString m_programPath;   // as located, links resolved
    QString m_programName;   // "tamlo"
    QString m_root;          // selfUpdating only
    QString m_runningFolder; // selfUpdating only: versions/<running>
};

} // namespace tamlo
