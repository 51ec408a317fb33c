/*
 * Sets up and removes process-wide state for a test. TestEnvironment points Locations, the
 * standard UserDefaults and the default NotificationCenter at objects it owns. LogCapture routes
 * log lines into its lists for as long as it lives.
 */
#include "TestEnvironment.h"

#include "platform/Locations.h"
#include "platform/NotificationCenter.h"

namespace tamlo::test {

TestEnvironment::TestEnvironment()
    : m_defaults(std::make_unique<UserDefaults>(makeMemoryDefaultsStorage()))
    , m_center(std::make_unique<NotificationCenter>())
{
    Locations::setCurrent(Locations(m_dir.path() + QStringLiteral("/data"), m_dir.path() + QStringLiteral("/config"),
                                    m_dir.path() + QStringLiteral("/Downloads")));
    UserDefaults::setStandard(m_defaults.get());
    NotificationCenter::setDefaultCenter(m_center.get());
}

TestEnvironment::~TestEnvironment()
{
    // The globals are cleared before the members are destroyed, so nothing keeps pointing at the
    // freed defaults or center. Locations go back to those read from the environment.
    NotificationCenter::setDefaultCenter(nullptr);
    UserDefaults::setStandard(nullptr);
    Locations::setCurrent(Locations::fromEnvironment());
}

LogCapture::LogCapture()
{
    // Each line lands in either the debug list or the printed list, and always in m_all as well.
    log::setSink([this](const QString &line, bool isDebug) {
        (isDebug ? m_debug : m_printed) << line;
        m_all << line;
    });
}

LogCapture::~LogCapture()
{
    // An empty sink detaches this object before its lists go away.
    log::setSink({});
}

bool LogCapture::contains(const QString &fragment) const
{
    for (const QString &line : m_all) {
        if (line.contains(fragment))
            return true;
    }
    return false;
}

} // namespace tamlo::test
