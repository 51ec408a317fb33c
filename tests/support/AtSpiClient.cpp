/*
 * Drives a Python helper process over its stdin and stdout to query the program's accessible tree.
 * Each call is one line of compact JSON carrying an increasing id, and the helper answers with one
 * line of JSON. request matches answers to calls by that id and turns a missing or failed answer
 * into nullopt plus m_lastError. find, waitFor, waitForNone, doAction, countEvents and dump all go
 * through request, so start must have succeeded before any of them is useful.
 */
#include "AtSpiClient.h"

#include "AsyncWait.h"

#include <QDeadlineTimer>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>

namespace tamlo::test {

namespace {

// Base wait for one answer; countEvents adds its listening time on top through extraMs.
constexpr int kAnswerTimeoutMs = 20000;
// Pause between polls in waitFor and waitForNone, during which the test's event loop keeps
// running.
constexpr int kPollMs = 150;

QString helperPath()
{
    // When TAMLO_SOURCE_DIR is unset, this yields a path beginning at the root,
    // "/tests/support/atspi_client.py".
    return qEnvironmentVariable("TAMLO_SOURCE_DIR") + QStringLiteral("/tests/support/atspi_client.py");
}

QJsonObject queryFields(const AccessibleQuery &query)
{
    // Only set fields are sent, so the helper treats absent keys as "match anything". The optional
    // bools are sent even when they hold false.
    QJsonObject fields;
    if (!query.role.isEmpty())
        fields.insert(QStringLiteral("role"), query.role);
    if (!query.name.isEmpty())
        fields.insert(QStringLiteral("name"), query.name);
    if (!query.nameContains.isEmpty())
        fields.insert(QStringLiteral("nameContains"), query.nameContains);
    if (query.showing)
        fields.insert(QStringLiteral("showing"), *query.showing);
    if (query.focused)
        fields.insert(QStringLiteral("focused"), *query.focused);
    if (!query.window.isEmpty())
        fields.insert(QStringLiteral("window"), query.window);
    return fields;
}

AccessibleNode nodeFrom(const QJsonObject &object)
{
    AccessibleNode node;
    node.role = object.value(QStringLiteral("role")).toString();
    node.name = object.value(QStringLiteral("name")).toString();
    node.description = object.value(QStringLiteral("description")).toString();
    // Value stays empty unless the helper sent a number, which keeps nodes without a value
    // interface distinguishable from a value of 0.
    if (object.value(QStringLiteral("value")).isDouble())
        node.value = object.value(QStringLiteral("value")).toDouble();
    for (const QJsonValue &action : object.value(QStringLiteral("actions")).toArray())
        node.actions << action.toString();
    node.showing = object.value(QStringLiteral("showing")).toBool();
    node.selected = object.value(QStringLiteral("selected")).toBool();
    node.checked = object.value(QStringLiteral("checked")).toBool();
    node.expanded = object.value(QStringLiteral("expanded")).toBool();
    node.focused = object.value(QStringLiteral("focused")).toBool();
    return node;
}

} // namespace

AtSpiClient::AtSpiClient(const QProcessEnvironment &environment, QString application)
    : m_environment(environment)
    , m_application(std::move(application))
{}

AtSpiClient::~AtSpiClient()
{
    // Closing stdin lets the helper end on end-of-input. It is killed only if it has not exited
    // within 3 s.
    if (m_helper.state() != QProcess::NotRunning) {
        m_helper.closeWriteChannel();
        if (!m_helper.waitForFinished(3000)) {
            m_helper.kill();
            m_helper.waitForFinished(3000);
        }
    }
}

std::optional<QString> AtSpiClient::start()
{
    // The returned text is a skip reason, so a machine without the interpreter skips the test
    // instead of failing it.
    if (!QFileInfo::exists(QStringLiteral("/usr/bin/python3")))
        return QStringLiteral("/usr/bin/python3 is not installed (scripts/setup installs it)");
    m_helper.setProcessEnvironment(m_environment);
    m_helper.setProcessChannelMode(QProcess::SeparateChannels);
    m_helper.start(QStringLiteral("/usr/bin/python3"), {helperPath()});
    if (!m_helper.waitForStarted(10000))
        return QStringLiteral("the AT-SPI helper did not start");
    // The "apps" query serves as a handshake. Any failure here, including a helper that starts and
    // then crashes on import, is reported with the helper's error.
    const std::optional<QJsonObject> apps = request({{QStringLiteral("op"), QStringLiteral("apps")}});
    if (!apps)
        return QStringLiteral("the AT-SPI helper does not answer (is python3-pyatspi installed?): ") + m_lastError;
    return std::nullopt;
}

std::optional<QJsonObject> AtSpiClient::request(QJsonObject request, int extraMs)
{
    // Cleared first, so after any call an empty m_lastError means that call got an ok answer.
    m_lastError.clear();
    if (m_helper.state() != QProcess::Running) {
        m_lastError = QStringLiteral("the helper is not running: ") +
                      QString::fromLocal8Bit(m_helper.readAllStandardError()).trimmed();
        return std::nullopt;
    }
    // An explicit "app" in the request wins over the client's default application.
    if (!m_application.isEmpty() && !request.contains(QStringLiteral("app")))
        request.insert(QStringLiteral("app"), m_application);
    // Answers carry their request's id: a late answer to a request given up on is
    // skipped rather than taken for this one's.
    const qint64 id = ++m_lastRequestId;
    request.insert(QStringLiteral("id"), id);
    // The trailing newline ends the request, because the helper reads one request per line.
    m_helper.write(QJsonDocument(request).toJson(QJsonDocument::Compact) + '\n');
    // For example, countEvents(5) passes extraMs 5000, so the deadline becomes 25000 ms.
    QDeadlineTimer deadline(kAnswerTimeoutMs + extraMs);
    QJsonObject answer;
    // An unparsable line or one without "id" reads as id 0. Ids start at 1, so such a line is
    // skipped like a stale answer.
    while (answer.value(QStringLiteral("id")).toInteger() != id) {
        // Waits in 100 ms slices, so a helper that exits is noticed without waiting out the whole
        // deadline.
        while (!m_helper.canReadLine() && !deadline.hasExpired() && m_helper.state() == QProcess::Running)
            m_helper.waitForReadyRead(100);
        // Reached on timeout or helper exit. Stderr is read to give the reason in the error.
        if (!m_helper.canReadLine()) {
            m_lastError =
                QStringLiteral("no answer: ") + QString::fromLocal8Bit(m_helper.readAllStandardError()).trimmed();
            return std::nullopt;
        }
        answer = QJsonDocument::fromJson(m_helper.readLine()).object();
    }
    // The answer must carry "ok": true; otherwise its "error" text becomes m_lastError.
    if (!answer.value(QStringLiteral("ok")).toBool()) {
        m_lastError = answer.value(QStringLiteral("error")).toString();
        return std::nullopt;
    }
    return answer;
}

QList<AccessibleNode> AtSpiClient::find(const AccessibleQuery &query)
{
    QJsonObject fields = queryFields(query);
    fields.insert(QStringLiteral("op"), QStringLiteral("find"));
    QList<AccessibleNode> nodes;
    // A failed request yields an empty list, just like no match; callers tell the two apart by
    // m_lastError.
    if (const std::optional<QJsonObject> answer = request(fields)) {
        for (const QJsonValue &node : answer->value(QStringLiteral("nodes")).toArray())
            nodes << nodeFrom(node.toObject());
    }
    return nodes;
}

std::optional<AccessibleNode> AtSpiClient::findFirst(const AccessibleQuery &query)
{
    const QList<AccessibleNode> nodes = find(query);
    if (nodes.isEmpty())
        return std::nullopt;
    return nodes.first();
}

std::optional<AccessibleNode> AtSpiClient::waitFor(const AccessibleQuery &query, int timeoutMs,
                                                   const std::function<bool(const AccessibleNode &)> &condition)
{
    QDeadlineTimer deadline(timeoutMs);
    std::optional<AccessibleNode> last;
    // do-while, so at least one lookup happens even with a timeout of 0.
    do {
        for (const AccessibleNode &node : find(query)) {
            last = node;
            // Without a condition the first match is returned at once. With one, the first node in
            // reading order that satisfies it is returned.
            if (!condition || condition(node))
                return node;
        }
        // The test's own event loop keeps running (doubles answer meanwhile).
        spinUntil([] { return false; }, kPollMs);
    } while (!deadline.hasExpired());
    return condition ? std::nullopt : last;
}

bool AtSpiClient::waitForNone(const AccessibleQuery &query, int timeoutMs)
{
    QDeadlineTimer deadline(timeoutMs);
    do {
        // Both checks are needed: a failed lookup also gives an empty list, and it must not count
        // as "nothing matches".
        if (find(query).isEmpty() && m_lastError.isEmpty())
            return true;
        spinUntil([] { return false; }, kPollMs);
    } while (!deadline.hasExpired());
    return false;
}

bool AtSpiClient::doAction(const AccessibleQuery &query, const QString &action)
{
    QJsonObject fields = queryFields(query);
    fields.insert(QStringLiteral("op"), QStringLiteral("action"));
    // With an empty action the key is left out and the helper picks the action itself.
    if (!action.isEmpty())
        fields.insert(QStringLiteral("action"), action);
    return request(fields).has_value();
}

std::optional<QMap<QString, int>> AtSpiClient::countEvents(int seconds)
{
    const std::optional<QJsonObject> answer = request(
        {{QStringLiteral("op"), QStringLiteral("events")}, {QStringLiteral("seconds"), seconds}}, seconds * 1000);
    if (!answer)
        return std::nullopt;
    QMap<QString, int> counts;
    const QJsonObject types = answer->value(QStringLiteral("types")).toObject();
    for (auto it = types.begin(); it != types.end(); ++it)
        counts.insert(it.key(), it.value().toInt());
    m_lastEventSources.clear();
    const QJsonObject sources = answer->value(QStringLiteral("sources")).toObject();
    // One line per sender as "count key", e.g. a key x seen 3 times gives "3 x\n". The text is
    // only replaced when the request succeeds.
    for (auto it = sources.begin(); it != sources.end(); ++it)
        m_lastEventSources += QString::number(it.value().toInt()) + QLatin1Char(' ') + it.key() + QLatin1Char('\n');
    return counts;
}

QString AtSpiClient::dump()
{
    const std::optional<QJsonObject> answer = request({{QStringLiteral("op"), QStringLiteral("dump")}});
    // On failure the text "(no tree: " plus the error plus ")" still goes into the failure
    // message.
    return answer ? answer->value(QStringLiteral("text")).toString() : QStringLiteral("(no tree: ") + m_lastError + ')';
}

} // namespace tamlo::test
