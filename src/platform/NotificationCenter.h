#pragma once

#include <QObject>
#include <QPointer>
#include <QString>
#include <QVariant>
#include <QVariantMap>

#include <functional>
#include <vector>

namespace tamlo {

// A named in-process notification. In the user information, a key whose value is
// null (QVariant::fromValue(nullptr)) is different from a key that is absent.
struct Notification
{
    QString name;
    QVariant object;
    QVariantMap userInfo;
};

// The null value of a notification's user information.
inline QVariant nullValue()
{
    return QVariant::fromValue(nullptr);
}

inline bool isNullValue(const QVariant &value)
{
    return value.typeId() == QMetaType::Nullptr;
}

// Named notifications between components that do not know each other. Observers
// run synchronously, in registration order, on the thread the centre lives on (the
// main thread); a post from another thread is delivered there asynchronously.
class NotificationCenter : public QObject
{
    Q_OBJECT
public:
    using Handler = std::function<void(const Notification &)>;
    using Token = quint64;

    explicit NotificationCenter(QObject *parent = nullptr);

    // The observer stops being called when context is destroyed or the token removed.
    Token addObserver(const QString &name, QObject *context, Handler handler);
    void removeObserver(Token token);

    void post(const QString &name, const QVariant &object = {}, const QVariantMap &userInfo = {});

    // The program's default centre; tests install their own with setDefaultCenter.
    static NotificationCenter &defaultCenter();
    static void setDefaultCenter(NotificationCenter *center);

private:
    void deliver(const Notification &notification);

    struct Observer
    {
        Token token;
        QString name;
        QPointer<QObject> context;
        bool hasContext;
        Handler handler;
    };
    std::vector<Observer> m_observers;
    Token m_nextToken = 1;
};

} // namespace tamlo
