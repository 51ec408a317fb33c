#pragma once

#include <QProcess>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <functional>
#include <optional>

namespace tamlo::test {

// The desktop's screen reader, Orca, running on a private desktop with its default
// settings, its speech read from its debug file (the lines "SPEECH OUTPUT: '…'"): what a
// person using it hears. Started before the program so that it follows it from its
// first window; ends with the object.
class ScreenReader
{
public:
    ScreenReader();
    ~ScreenReader();
    ScreenReader(const ScreenReader &) = delete;
    ScreenReader &operator=(const ScreenReader &) = delete;

    // Starts Orca with environment's display and session bus and waits until it says it
    // is on. Nothing on success; otherwise why not, for desktopMissing.
    std::optional<QString> start(const QProcessEnvironment &environment);

    // Everything it said so far, one utterance each, in order.
    QStringList speech() const;
    // How many utterances so far: heard(from) and waitToHear(…, from) look only after.
    qsizetype mark() const { return speech().size(); }
    // Waits until it says something (after from) that satisfies heard; that utterance,
    // or nothing when the time ran out.
    std::optional<QString> waitToHear(const std::function<bool(const QString &)> &heard, qsizetype from,
                                      int timeoutMs = 30000) const;
    // Waits until it says a text that contains part (after from).
    std::optional<QString> waitToHear(const QString &part, qsizetype from, int timeoutMs = 30000) const;
    // What it said after from, one utterance a line, for failure messages.
    QString heardSince(qsizetype from) const;

private:
    QProcess m_orca;
    QTemporaryDir m_home;
    QString m_debugFile;
};

} // namespace tamlo::test
