#pragma once

#include <QByteArray>
#include <QHash>
#include <QString>
#include <QStringList>

#include <optional>

namespace tamlo {

// Reading and writing of freedesktop.org desktop entries ("*.desktop"): only the
// "[Desktop Entry]" group, which is all the program needs.

// The keys of the "[Desktop Entry]" group, values unescaped ("\s", "\n", "\t", "\r",
// "\\"), localized keys under their full name ("Name[de]"). Nothing when the file
// cannot be read or has no such group.
std::optional<QHash<QString, QString>> readDesktopEntryGroup(const QString &path);
std::optional<QHash<QString, QString>> parseDesktopEntryGroup(const QByteArray &contents);

// A value's best localized form for a locale name such as "de_DE" ("Name[de_DE]",
// then "Name[de]", then "Name"); empty when none is present.
QString localizedValue(const QHash<QString, QString> &group, const QString &key, const QString &locale);

// One argument of an Exec line, quoted where the rules require it (a reserved
// character inside), with "%" doubled. The result is an argument, not yet a value:
// escapeDesktopEntryValue makes the whole line a value.
QString quoteExecArgument(const QString &argument);

// The string escapes of a value: "\" as "\\", newline, tab and carriage return as
// "\n", "\t", "\r".
QString escapeDesktopEntryValue(const QString &value);

// The arguments of an Exec value (already unescaped as a string): quotes removed and
// their escapes resolved, field codes ("%u", "%F", …) left out, "%%" as "%".
QStringList splitExecArguments(const QString &exec);

// The program an Exec value starts: its first argument, skipping an "env" prefix with
// its assignments. Empty when there is none.
QString execProgram(const QString &exec);

// Writes a file atomically (a temporary file renamed over it), creating its folder.
// On failure, error (when given) gets a readable reason.
bool writeFileAtomically(const QString &path, const QByteArray &contents, QString *error = nullptr);

} // namespace tamlo
