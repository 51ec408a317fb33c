/*
 * Delivers named notifications to observers registered with a token. A post on the centre's own
 * thread runs the observers at once; a post from another thread is queued to that thread.
 * Observers whose context has been destroyed are dropped the next time a matching name is
 * delivered.
 */
#include "platform/NotificationCenter.h"

#include <QThread>

#include <algorithm>

namespace tamlo {

namespace {

// When this holds nullptr, defaultCenter installs its own static centre.
NotificationCenter *&defaultSlot()
{
    static NotificationCenter *center = nullptr;
    return center;
}

} // namespace

NotificationCenter::NotificationCenter(QObject *parent)
    : QObject(parent)
{}

NotificationCenter::Token NotificationCenter::addObserver(const QString &name, QObject *context, Handler handler)
{
    const Token token = m_nextToken++;
    // hasContext separates "no context given" from a QPointer that has gone null because its
    // context was destroyed.
    m_observers.push_back(Observer{token, name, context, context != nullptr, std::move(handler)});
    return token;
}

void NotificationCenter::removeObserver(Token token)
{
    std::erase_if(m_observers, [token](const Observer &o) { return o.token == token; });
}

void NotificationCenter::post(const QString &name, const QVariant &object, const QVariantMap &userInfo)
{
    Notification notification{name, object, userInfo};
    if (QThread::currentThread() == thread()) {
        deliver(notification);
        return;
    }
    // The notification is copied into the queued call, so the caller's values may change or end
    // after post returns.
    QMetaObject::invokeMethod(
        this, [this, notification] { deliver(notification); }, Qt::QueuedConnection);
}

void NotificationCenter::deliver(const Notification &notification)
{
    // Observers may add or remove observers while we deliver; walk a snapshot of
    // the tokens and look each one up again before calling it.
    std::vector<Token> tokens;
    for (const Observer &o : m_observers) {
        if (o.name == notification.name)
            tokens.push_back(o.token);
    }
    for (Token token : tokens) {
        auto it = std::find_if(m_observers.begin(), m_observers.end(),
                               [token](const Observer &o) { return o.token == token; });
        if (it == m_observers.end())
            continue;
        // Observers with a destroyed context are removed here, lazily, rather than when the
        // context is destroyed.
        if (it->hasContext && !it->context) {
            m_observers.erase(it);
            continue;
        }
        // The copy keeps the handler alive if the call erases its own Observer entry.
        Handler handler = it->handler; // the handler may remove itself
        handler(notification);
    }
}

NotificationCenter &NotificationCenter::defaultCenter()
{
    NotificationCenter *&slot = defaultSlot();
    if (!slot) {
        static NotificationCenter center;
        slot = &center;
    }
    return *slot;
}

void NotificationCenter::setDefaultCenter(NotificationCenter *center)
{
    // The caller keeps ownership of center; passing nullptr makes defaultCenter return the
    // built-in static again.
    defaultSlot() = center;
}

} // namespace tamlo

#include "moc_NotificationCenter.cpp"
