#pragma once

#include <QString>

#include <optional>

namespace tamlo {

// What is known about updates, as the settings and the banner show it.
class UpdateStatus
{
public:
    enum class Kind {
        updateAvailable, // a newer version was found; text() is its version
        error,           // the last check failed; text() is the error's description
        unknown,         // nothing known yet
        checking,        // a check the person started is under way
        upToDate,        // the last check found nothing newer
    };

    UpdateStatus() = default;
    static UpdateStatus updateAvailable(QString version) { return {Kind::updateAvailable, std::move(version)}; }
    static UpdateStatus error(QString message) { return {Kind::error, std::move(message)}; }
    static UpdateStatus unknown() { return {}; }
    static UpdateStatus checking() { return {Kind::checking, {}}; }
    static UpdateStatus upToDate() { return {Kind::upToDate, {}}; }

    Kind kind() const { return m_kind; }
    // The version of updateAvailable or the message of error; empty for the others.
    const QString &text() const { return m_text; }
    // The found version, only for updateAvailable.
    std::optional<QString> availableVersion() const;

    // "Update available: 1.4.2", "Error: …", "Unknown", "Checking...", "Up to date".
    QString displayText() const;

    // Same case, and for the two cases with text the same text.
    friend bool operator==(const UpdateStatus &, const UpdateStatus &) = default;

private:
    UpdateStatus(Kind kind, QString text)
        : m_kind(kind)
        , m_text(std::move(text))
    {}

    Kind m_kind = Kind::unknown;
    QString m_text;
};

// An update on its way in: downloading (received of total bytes), installing
// (checking its signature and unpacking), or installed with the restart coming.
struct UpdateProgress
{
    enum class Step { downloading, installing, restarting };
    Step step = Step::downloading;
    QString version;
    qint64 received = 0;
    qint64 total = 0;

    friend bool operator==(const UpdateProgress &, const UpdateProgress &) = default;
};

// An update whose archive was refused, and why (for the person).
struct UpdateRefusal
{
    QString version;
    QString reason;

    friend bool operator==(const UpdateRefusal &, const UpdateRefusal &) = default;
};

} // namespace tamlo
