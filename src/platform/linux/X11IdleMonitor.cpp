#include "platform/linux/X11IdleMonitor.h"

#include "platform/Log.h"

#include <xcb/screensaver.h>
#include <xcb/sync.h>
#include <xcb/xcb.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <utility>

namespace tamlo {

namespace {

template <typename T> struct Freed
{
    T *pointer;
    ~Freed() { std::free(pointer); }
    T *operator->() const { return pointer; }
    explicit operator bool() const { return pointer != nullptr; }
};

qint64 toInt64(const xcb_sync_int64_t &value)
{
    return (qint64(value.hi) << 32) | qint64(value.lo);
}

xcb_sync_int64_t fromInt64(qint64 value)
{
    return {std::int32_t(value >> 32), std::uint32_t(value & 0xffffffff)};
}

// The server's IDLETIME counter, or none. The list is read from the reply's bytes:
// each entry is the counter (4 bytes), its resolution (8), the name's length (2) and
// the name, padded to 4 bytes; libxcb's entry type is two bytes too long for that, so
// its iterator reads the names from the wrong place.
xcb_sync_counter_t idleTimeCounter(xcb_connection_t *connection)
{
    Freed<xcb_sync_list_system_counters_reply_t> counters{
        xcb_sync_list_system_counters_reply(connection, xcb_sync_list_system_counters(connection), nullptr)};
    if (!counters)
        return XCB_NONE;
    const auto *entry = reinterpret_cast<const std::uint8_t *>(counters.pointer + 1);
    const std::uint8_t *end = entry + std::size_t(counters->length) * 4;
    constexpr std::size_t kHead = 14;
    for (std::uint32_t i = 0; i < counters->counters_len && entry + kHead <= end; ++i) {
        xcb_sync_counter_t counter = 0;
        std::uint16_t length = 0;
        std::memcpy(&counter, entry, sizeof counter);
        std::memcpy(&length, entry + 12, sizeof length);
        if (entry + kHead + length > end)
            break;
        if (length == 8 && std::memcmp(entry + kHead, "IDLETIME", 8) == 0)
            return counter;
        entry += (kHead + length + 3) & ~std::size_t(3);
    }
    return XCB_NONE;
}

} // namespace

X11IdleMonitor::X11IdleMonitor(const Clock &clock, QByteArray displayName, std::chrono::milliseconds pause)
    : m_clock(clock)
    , m_displayName(std::move(displayName))
    , m_pause(pause)
{}

X11IdleMonitor::~X11IdleMonitor()
{
    stop();
}

bool X11IdleMonitor::start()
{
    if (m_connection)
        return true;
    xcb_connection_t *connection = xcb_connect(m_displayName.isEmpty() ? nullptr : m_displayName.constData(), nullptr);
    if (xcb_connection_has_error(connection)) {
        xcb_disconnect(connection);
        TAMLO_DEBUG(QStringLiteral("[Input] No X11 display for the idle counter"));
        return false;
    }
    const xcb_screen_t *screen = xcb_setup_roots_iterator(xcb_get_setup(connection)).data;
    if (!screen) {
        xcb_disconnect(connection);
        return false;
    }
    m_connection = connection;
    m_root = screen->root;
    m_loggedFailure = false;
    if (startAlarms())
        return true;
    const xcb_query_extension_reply_t *extension = xcb_get_extension_data(connection, &xcb_screensaver_id);
    if (!extension || !extension->present) {
        stop();
        TAMLO_DEBUG(QStringLiteral("[Input] The X11 display has neither an idle counter nor a screensaver extension"));
        return false;
    }
    return true;
}

bool X11IdleMonitor::startAlarms()
{
    const xcb_query_extension_reply_t *sync = xcb_get_extension_data(m_connection, &xcb_sync_id);
    if (!sync || !sync->present)
        return false;
    Freed<xcb_sync_initialize_reply_t> version{xcb_sync_initialize_reply(
        m_connection, xcb_sync_initialize(m_connection, XCB_SYNC_MAJOR_VERSION, XCB_SYNC_MINOR_VERSION), nullptr)};
    const xcb_sync_counter_t counter = version ? idleTimeCounter(m_connection) : xcb_sync_counter_t(XCB_NONE);
    if (counter == XCB_NONE)
        return false;

    // The alarms first, then the counter: a pause reached in between is reported.
    xcb_sync_create_alarm_value_list_t values{};
    values.counter = counter;
    values.valueType = XCB_SYNC_VALUETYPE_ABSOLUTE;
    values.value = fromInt64(m_pause.count());
    values.delta = fromInt64(0);
    values.events = 1;
    const std::uint32_t mask = XCB_SYNC_CA_COUNTER | XCB_SYNC_CA_VALUE_TYPE | XCB_SYNC_CA_VALUE |
                               XCB_SYNC_CA_TEST_TYPE | XCB_SYNC_CA_DELTA | XCB_SYNC_CA_EVENTS;
    const xcb_sync_alarm_t idle = xcb_generate_id(m_connection);
    values.testType = XCB_SYNC_TESTTYPE_POSITIVE_TRANSITION;
    const xcb_void_cookie_t idleMade = xcb_sync_create_alarm_aux_checked(m_connection, idle, mask, &values);
    const xcb_sync_alarm_t active = xcb_generate_id(m_connection);
    values.testType = XCB_SYNC_TESTTYPE_NEGATIVE_TRANSITION;
    const xcb_void_cookie_t activeMade = xcb_sync_create_alarm_aux_checked(m_connection, active, mask, &values);
    Freed<xcb_generic_error_t> idleError{xcb_request_check(m_connection, idleMade)};
    Freed<xcb_generic_error_t> activeError{xcb_request_check(m_connection, activeMade)};
    Freed<xcb_sync_query_counter_reply_t> now{
        xcb_sync_query_counter_reply(m_connection, xcb_sync_query_counter(m_connection, counter), nullptr)};
    if (idleError || activeError || !now)
        return false;

    m_idleAlarm = idle;
    m_activeAlarm = active;
    m_alarmEvent = std::uint8_t(sync->first_event + XCB_SYNC_ALARM_NOTIFY);
    const qint64 idleMs = toInt64(now->counter_value);
    m_paused = idleMs >= m_pause.count();
    m_lastInput = m_clock.now().addMSecs(-idleMs);
    return true;
}

void X11IdleMonitor::armAlarm(std::uint32_t alarm, bool idle)
{
    xcb_sync_change_alarm_value_list_t values{};
    values.value = fromInt64(m_pause.count());
    values.testType = idle ? XCB_SYNC_TESTTYPE_POSITIVE_TRANSITION : XCB_SYNC_TESTTYPE_NEGATIVE_TRANSITION;
    values.events = 1;
    xcb_sync_change_alarm_aux(m_connection, alarm, XCB_SYNC_CA_VALUE | XCB_SYNC_CA_TEST_TYPE | XCB_SYNC_CA_EVENTS,
                              &values);
    xcb_flush(m_connection);
}

void X11IdleMonitor::stop()
{
    if (m_connection) {
        xcb_disconnect(m_connection); // the server destroys the alarms with the connection
        m_connection = nullptr;
    }
    m_idleAlarm = 0;
    m_activeAlarm = 0;
    m_paused = false;
}

void X11IdleMonitor::lost()
{
    if (!m_loggedFailure) {
        m_loggedFailure = true;
        TAMLO_DEBUG(QStringLiteral("[Input] The X11 idle counter stopped answering"));
    }
}

void X11IdleMonitor::drainEvents()
{
    while (xcb_generic_event_t *event = xcb_poll_for_event(m_connection)) {
        if ((event->response_type & 0x7f) == m_alarmEvent) {
            const auto *alarm = reinterpret_cast<const xcb_sync_alarm_notify_event_t *>(event);
            if (alarm->alarm == m_idleAlarm) {
                m_paused = true;
                m_lastInput = m_clock.now().addMSecs(-toInt64(alarm->counter_value));
            } else if (alarm->alarm == m_activeAlarm) {
                m_paused = false;
            }
            // A server that retires an alarm after it fired gets it back.
            if (alarm->state == XCB_SYNC_ALARMSTATE_INACTIVE)
                armAlarm(alarm->alarm, alarm->alarm == m_idleAlarm);
        }
        std::free(event);
    }
}

std::optional<QDateTime> X11IdleMonitor::lastInputTime()
{
    if (!m_connection)
        return std::nullopt;
    if (!followsEvents())
        return askScreenSaver();
    drainEvents();
    if (xcb_connection_has_error(m_connection)) {
        lost();
        return std::nullopt;
    }
    return m_paused ? m_lastInput : m_clock.now();
}

std::optional<QDateTime> X11IdleMonitor::askScreenSaver()
{
    xcb_generic_error_t *error = nullptr;
    xcb_screensaver_query_info_reply_t *reply =
        xcb_screensaver_query_info_reply(m_connection, xcb_screensaver_query_info(m_connection, m_root), &error);
    std::free(error);
    if (!reply) {
        lost();
        return std::nullopt;
    }
    const qint64 idleMs = reply->ms_since_user_input;
    std::free(reply);
    return m_clock.now().addMSecs(-idleMs);
}

} // namespace tamlo
