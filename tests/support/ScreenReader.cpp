#include "ScreenReader.h"

#include "AsyncWait.h"
#include "X11TestSession.h"

#include "platform/RegularExpression.h"

#include <QDir>
#include <QFile>
#include <QStandardPaths>

namespace tamlo::test {

ScreenReader::ScreenReader() = default;

ScreenReader::~ScreenReader()
{
    endProcess(m_orca);
}

std::optional<QString> ScreenReader::start(const QProcessEnvironment &environment)
{
    const QString orca = QStandardPaths::findExecutable(QStringLiteral("orca"));
    if (orca.isEmpty())
        return QStringLiteral("orca is not installed (scripts/setup installs it)");
    if (!m_home.isValid())
        return QStringLiteral("no temporary folder for orca");
    // Its own settings folders: the defaults, nothing of the machine's person.
    QProcessEnvironment orcaEnvironment = environment;
    const QString home = m_home.path();
    orcaEnvironment.insert(QStringLiteral("HOME"), home);
    orcaEnvironment.insert(QStringLiteral("XDG_DATA_HOME"), home + QStringLiteral("/data"));
    orcaEnvironment.insert(QStringLiteral("XDG_CONFIG_HOME"), home + QStringLiteral("/config"));
    orcaEnvironment.insert(QStringLiteral("XDG_CACHE_HOME"), home + QStringLiteral("/cache"));
    orcaEnvironment.insert(QStringLiteral("GSETTINGS_BACKEND"), QStringLiteral("memory"));
    // Orca runs its person's customizations before it starts its speech: no synthesizer
    // (asked for one, Orca waits on a speech-dispatcher that has no sound device here
    // and never answers), and its debug file written line by line, where the test hears
    // it (Python keeps a file's lines until some thousand bytes have come together).
    QDir().mkpath(home + QStringLiteral("/data/orca"));
    QFile customizations(home + QStringLiteral("/data/orca/orca-customizations.py"));
    if (!customizations.open(QIODevice::WriteOnly) ||
        customizations.write("import orca.debug\n"
                             "import orca.speech\n\n\n"
                             "def _noSynthesizer():\n"
                             "    pass\n\n\n"
                             "orca.speech.init = _noSynthesizer\n"
                             "if orca.debug.debugFile:\n"
                             "    orca.debug.debugFile.reconfigure(line_buffering=True)\n") < 0)
        return QStringLiteral("orca's settings folder cannot be written");
    customizations.close();
    m_debugFile = home + QStringLiteral("/orca-debug.out");
    m_orca.setProcessEnvironment(orcaEnvironment);
    m_orca.setStandardOutputFile(home + QStringLiteral("/orca.log"));
    m_orca.setStandardErrorFile(home + QStringLiteral("/orca.log"), QIODevice::Append);
    m_orca.start(orca, {QStringLiteral("--debug-file"), m_debugFile});
    if (!m_orca.waitForStarted(10000))
        return QStringLiteral("orca did not start");
    // It says so once it follows the desktop's applications.
    if (!waitToHear(QStringLiteral("Screen reader on"), 0, X11TestSession::kWindowManagerStartMs)) {
        QFile log(home + QStringLiteral("/orca.log"));
        const QString output = log.open(QIODevice::ReadOnly) ? QString::fromLocal8Bit(log.readAll()) : QString();
        return QStringLiteral("orca did not say it is on (%1): %2")
            .arg(m_orca.state() == QProcess::Running ? QStringLiteral("running") : QStringLiteral("ended"),
                 output.trimmed().right(2000));
    }
    return std::nullopt;
}

QStringList ScreenReader::speech() const
{
    // "12:34:56.789 - SPEECH OUTPUT: 'Focus level: Warming up.'{'established': False}";
    // an utterance may hold quotes of its own: it ends at the last quote before the
    // voice's braces.
    static const QRegularExpression line =
        makeRegularExpression(QStringLiteral("SPEECH OUTPUT: '(.*)'\\s*\\{[^']*'established'"));
    QFile file(m_debugFile);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    QStringList said;
    for (const QByteArray &raw : file.readAll().split('\n')) {
        if (!raw.contains("SPEECH OUTPUT: "))
            continue;
        const QRegularExpressionMatch match = line.match(QString::fromUtf8(raw));
        if (match.hasMatch())
            said.append(match.captured(1).trimmed());
    }
    return said;
}

std::optional<QString> ScreenReader::waitToHear(const std::function<bool(const QString &)> &heard, qsizetype from,
                                                int timeoutMs) const
{
    std::optional<QString> found;
    spinUntil(
        [&] {
            const QStringList said = speech();
            for (qsizetype i = from; i < said.size(); ++i) {
                if (heard(said.at(i))) {
                    found = said.at(i);
                    return true;
                }
            }
            return false;
        },
        timeoutMs);
    return found;
}

std::optional<QString> ScreenReader::waitToHear(const QString &part, qsizetype from, int timeoutMs) const
{
    return waitToHear([&part](const QString &utterance) { return utterance.contains(part); }, from, timeoutMs);
}

QString ScreenReader::heardSince(qsizetype from) const
{
    return speech().mid(from).join(QLatin1Char('\n'));
}

} // namespace tamlo::test
