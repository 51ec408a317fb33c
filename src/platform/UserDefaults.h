#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QMutex>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <memory>
#include <optional>

namespace tamlo {

// Where UserDefaults keeps its values.
class DefaultsStorage
{
public:
    virtual ~DefaultsStorage() = default;
    virtual QVariant value(const QString &key) const = 0;
    virtual bool contains(const QString &key) const = 0;
    virtual void setValue(const QString &key, const QVariant &value) = 0;
    virtual void remove(const QString &key) = 0;
    // Every key that holds a value, in no particular order.
    virtual QStringList keys() const = 0;
    virtual void sync() {}
};

// Settings file in INI form (the program uses $XDG_CONFIG_HOME/Tamlo/Tamlo.conf).
std::unique_ptr<DefaultsStorage> makeIniDefaultsStorage(const QString &filePath);

// Values kept in memory only; for tests and for a program that cannot write its
// settings file.
std::unique_ptr<DefaultsStorage> makeMemoryDefaultsStorage();

// Small typed values: flags, counters, dates, blobs and string lists that must
// survive a restart. A value reads back with the type it was written with (a date
// stays a date, data stays data). Readers without a value get the type's empty
// value (false, 0, 0.0) or nothing. Safe to use from any thread.
class UserDefaults
{
public:
    explicit UserDefaults(std::unique_ptr<DefaultsStorage> storage);

    bool contains(const QString &key) const;
    QVariant object(const QString &key) const;
    // A snapshot of every key that holds a value, in no particular order.
    QStringList allKeys() const;

    bool boolValue(const QString &key) const;
    qint64 integer(const QString &key) const;
    double doubleValue(const QString &key) const;
    std::optional<QString> string(const QString &key) const;
    std::optional<QDateTime> date(const QString &key) const;
    std::optional<QByteArray> data(const QString &key) const;
    std::optional<QStringList> stringList(const QString &key) const;

    void setBool(const QString &key, bool value);
    void setInteger(const QString &key, qint64 value);
    void setDouble(const QString &key, double value);
    void setString(const QString &key, const QString &value);
    void setDate(const QString &key, const QDateTime &value);
    void setData(const QString &key, const QByteArray &value);
    void setStringList(const QString &key, const QStringList &value);
    void removeObject(const QString &key);
    void synchronize();

    // The program's defaults; tests install their own with setStandard.
    static UserDefaults &standard();
    static void setStandard(UserDefaults *defaults);

private:
    void set(const QString &key, const QVariant &value);

    mutable QMutex m_mutex;
    std::unique_ptr<DefaultsStorage> m_storage;
};

} // namespace tamlo
