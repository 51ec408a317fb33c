#pragma once

#include "platform/Log.h"
#include "platform/NotificationCenter.h"
#include "platform/UserDefaults.h"

#include <QStringList>
#include <QTemporaryDir>

#include <memory>

namespace tamlo::test {

// A private world for one test: temporary XDG folders installed as the program's
// Locations, in-memory UserDefaults as the standard defaults, and a fresh default
// NotificationCenter. Everything is put back when it goes out of scope.
class TestEnvironment
{
public:
    TestEnvironment();
    ~TestEnvironment();

    QString root() const { return m_dir.path(); }
    UserDefaults &defaults() { return *m_defaults; }

private:
    QTemporaryDir m_dir;
    std::unique_ptr<UserDefaults> m_defaults;
    std::unique_ptr<NotificationCenter> m_center;
};

// Collects log lines while alive (print() and debug() alike).
class LogCapture
{
public:
    LogCapture();
    ~LogCapture();

    QStringList printed() const { return m_printed; }
    QStringList debugLines() const { return m_debug; }
    QStringList all() const { return m_all; }
    bool contains(const QString &fragment) const;
    void clear()
    {
        m_printed.clear();
        m_debug.clear();
        m_all.clear();
    }

private:
    QStringList m_printed;
    QStringList m_debug;
    QStringList m_all;
};

} // namespace tamlo::test
