#include "platform/linux/DesktopEntry.h"

#include "platform/PrivateFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace tamlo {

namespace {

QString unescapeValue(QStringView value)
{
    QString result;
    result.reserve(value.size());
    for (qsizetype i = 0; i < value.size(); ++i) {
        const QChar c = value[i];
        if (c != u'\\' || i + 1 == value.size()) {
            result.append(c);
            continue;
        }
        const QChar next = value[++i];
        switch (next.unicode()) {
        case 's':
            result.append(u' ');
            break;
        case 'n':
            result.append(u'\n');
            break;
        case 't':
            result.append(u'\t');
            break;
        case 'r':
            result.append(u'\r');
            break;
        case '\\':
            result.append(u'\\');
            break;
        default:
            // Other escapes (";" in lists) belong to the value's own syntax.
            result.append(u'\\');
            result.append(next);
        }
    }
    return result;
}

bool isReservedInExec(QChar c)
{
    static const QString reserved = QStringLiteral(" \t\n\"'\\><~|&;$*?#()`");
    return reserved.contains(c);
}

} // namespace

std::optional<QHash<QString, QString>> parseDesktopEntryGroup(const QByteArray &contents)
{
    QHash<QString, QString> group;
    bool inGroup = false;
    bool found = false;
    for (const QByteArray &rawLine : contents.split('\n')) {
        const QString line = QString::fromUtf8(rawLine).trimmed();
        if (line.isEmpty() || line.startsWith(u'#'))
            continue;
        if (line.startsWith(u'[')) {
            inGroup = line == u"[Desktop Entry]";
            found = found || inGroup;
            continue;
        }
        if (!inGroup)
            continue;
        const qsizetype eq = line.indexOf(u'=');
        if (eq <= 0)
            continue;
        const QString key = line.left(eq).trimmed();
        // The first occurrence of a key counts.
        if (!group.contains(key))
            group.insert(key, unescapeValue(QStringView(line).mid(eq + 1).trimmed()));
    }
    if (!found)
        return std::nullopt;
    return group;
}

std::optional<QHash<QString, QString>> readDesktopEntryGroup(const QString &path)
{
    QFile file(path);
    // Desktop entries are small; anything large is not one.
    if (!file.open(QIODevice::ReadOnly) || file.size() > 1024 * 1024)
        return std::nullopt;
    return parseDesktopEntryGroup(file.readAll());
}

QString localizedValue(const QHash<QString, QString> &group, const QString &key, const QString &locale)
{
    QString name = locale;
    const qsizetype dot = name.indexOf(u'.');
    if (dot >= 0)
        name.truncate(dot);
    const qsizetype at = name.indexOf(u'@');
    if (at >= 0)
        name.truncate(at);
    if (!name.isEmpty()) {
        const QString full = key + u'[' + name + u']';
        if (const auto it = group.constFind(full); it != group.constEnd() && !it->isEmpty())
            return *it;
        const qsizetype underscore = name.indexOf(u'_');
        if (underscore > 0) {
            const QString language = key + u'[' + name.left(underscore) + u']';
            if (const auto it = group.constFind(language); it != group.constEnd() && !it->isEmpty())
                return *it;
        }
    }
    return group.value(key);
}

QString quoteExecArgument(const QString &argument)
{
    QString body;
    bool needsQuotes = argument.isEmpty();
    for (const QChar c : argument) {
        if (isReservedInExec(c))
            needsQuotes = true;
        if (c == u'%')
            body.append(QStringLiteral("%%"));
        else
            body.append(c);
    }
    if (!needsQuotes)
        return body;
    QString quoted = QStringLiteral("\"");
    for (const QChar c : body) {
        if (c == u'"' || c == u'`' || c == u'$' || c == u'\\')
            quoted.append(u'\\');
        quoted.append(c);
    }
    quoted.append(u'"');
    return quoted;
}

QString escapeDesktopEntryValue(const QString &value)
{
    QString result;
    result.reserve(value.size());
    for (const QChar c : value) {
        switch (c.unicode()) {
        case '\\':
            result.append(QStringLiteral("\\\\"));
            break;
        case '\n':
            result.append(QStringLiteral("\\n"));
            break;
        case '\t':
            result.append(QStringLiteral("\\t"));
            break;
        case '\r':
            result.append(QStringLiteral("\\r"));
            break;
        default:
            result.append(c);
        }
    }
    return result;
}

QStringList splitExecArguments(const QString &exec)
{
    QStringList arguments;
    QString current;
    bool inArgument = false;
    bool quoted = false;
    bool fieldCode = false;
    for (qsizetype i = 0; i < exec.size(); ++i) {
        const QChar c = exec[i];
        if (quoted) {
            if (c == u'\\' && i + 1 < exec.size()) {
                current.append(exec[++i]);
            } else if (c == u'"') {
                quoted = false;
            } else if (c == u'%' && i + 1 < exec.size() && exec[i + 1] == u'%') {
                current.append(u'%'); // "%%" is a literal percent inside quotes too
                ++i;
            } else {
                current.append(c);
            }
            continue;
        }
        if (c == u' ' || c == u'\t' || c == u'\n') {
            if (inArgument && !(fieldCode && current.isEmpty()))
                arguments.append(current);
            current.clear();
            inArgument = false;
            fieldCode = false;
            continue;
        }
        inArgument = true;
        if (c == u'"') {
            quoted = true;
        } else if (c == u'%' && i + 1 < exec.size()) {
            const QChar code = exec[++i];
            if (code == u'%')
                current.append(u'%');
            else if (current.isEmpty())
                fieldCode = true; // a field code alone is no argument of its own
        } else {
            current.append(c);
        }
    }
    if (inArgument && !(fieldCode && current.isEmpty()))
        arguments.append(current);
    return arguments;
}

QString execProgram(const QString &exec)
{
    const QStringList arguments = splitExecArguments(exec);
    qsizetype i = 0;
    if (i < arguments.size() && QFileInfo(arguments[i]).fileName() == u"env") {
        ++i;
        while (i < arguments.size() && (arguments[i].contains(u'=') || arguments[i].startsWith(u'-')))
            ++i;
    }
    return i < arguments.size() ? arguments[i] : QString();
}

bool writeFileAtomically(const QString &path, const QByteArray &contents, QString *error)
{
    const auto fail = [&](const QString &reason) {
        if (error)
            *error = QStringLiteral("Could not write ") + path + QStringLiteral(": ") + reason;
        return false;
    };
    const QString folder = QFileInfo(path).absolutePath();
    if (!QDir().mkpath(folder))
        return fail(QStringLiteral("the folder ") + folder + QStringLiteral(" cannot be made"));
    // Every step checked: a full disk never leaves a short entry in place of a good one.
    QString reason;
    if (!replaceFileContents(path, contents, 0644, &reason))
        return fail(reason);
    return true;
}

} // namespace tamlo
