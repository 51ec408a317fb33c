/*
 * Backs UserDefaults with either an INI file read through QSettings or a hash in memory, both
 * behind DefaultsStorage. UserDefaults owns one storage and locks its mutex around every storage
 * call. The typed readers fetch through object() and convert the QVariant, because the INI form
 * brings numbers and Booleans back as text. standard() hands out the instance installed with
 * setStandard, or builds a fallback from the settings file the first time none is installed.
 */
#include "platform/UserDefaults.h"

#include "platform/Locations.h"
#include "platform/Numeric.h"

#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QSettings>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace tamlo {

namespace {

// QSettings keeps dates, data and lists typed in its INI form; numbers and Booleans
// come back as text and are converted by the typed readers.
class IniDefaultsStorage final : public DefaultsStorage
{
public:
    // madeOwnerOnly runs in the member initializer, so the file already exists with mode 0600
    // before QSettings is constructed on that path.
    explicit IniDefaultsStorage(const QString &path)
        : m_settings(madeOwnerOnly(path), QSettings::IniFormat)
    {}

    QVariant value(const QString &key) const override { return m_settings.value(key); }
    bool contains(const QString &key) const override { return m_settings.contains(key); }
    void setValue(const QString &key, const QVariant &value) override { m_settings.setValue(key, value); }
    void remove(const QString &key) override { m_settings.remove(key); }
    QStringList keys() const override { return m_settings.allKeys(); }
    void sync() override { m_settings.sync(); }

private:
    // The values include what the person's account holds (insight texts, analytics
    // identifiers): the folder and the file are the owner's alone. The file is made
    // owner-only before the first write, and each rewrite keeps its permissions.
    static const QString &madeOwnerOnly(const QString &path)
    {
        makePrivateDirectory(QFileInfo(path).absolutePath());
        const QByteArray native = QFile::encodeName(path);
        // O_CREAT with 0600 makes a missing file owner-only. O_NOFOLLOW makes open fail on a
        // symbolic link, so fchmod never reaches a link's target. The file is only opened for
        // reading, never written here.
        const int fd = ::open(native.constData(), O_RDONLY | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
        // fchmod narrows an existing file that was made with wider permissions. When open fails,
        // nothing is changed and QSettings still uses the path.
        if (fd >= 0) {
            ::fchmod(fd, 0600);
            ::close(fd);
        }
        // Returns the path it was given, so the call fits inside the member initializer.
        return path;
    }

    QSettings m_settings;
};

// Keeps each QVariant exactly as given, so every type comes back as written. Its sync is the
// base's no-op, and the values are gone with the object.
class MemoryDefaultsStorage final : public DefaultsStorage
{
public:
    QVariant value(const QString &key) const override { return m_values.value(key); }
    bool contains(const QString &key) const override { return m_values.contains(key); }
    void setValue(const QString &key, const QVariant &value) override { m_values.insert(key, value); }
    void remove(const QString &key) override { m_values.remove(key); }
    QStringList keys() const override { return m_values.keys(); }

private:
    QHash<QString, QVariant> m_values;
};

// A pointer shared by standard() and setStandard, which does not own what it points to; null until
// one is installed or the fallback is built.
UserDefaults *&standardSlot()
{
    static UserDefaults *defaults = nullptr;
    return defaults;
}

} // namespace

std::unique_ptr<DefaultsStorage> makeIniDefaultsStorage(const QString &filePath)
{
    return std::make_unique<IniDefaultsStorage>(filePath);
}

std::unique_ptr<DefaultsStorage> makeMemoryDefaultsStorage()
{
    return std::make_unique<MemoryDefaultsStorage>();
}

// Takes ownership of storage; every method dereferences it, so it must not be null.
UserDefaults::UserDefaults(std::unique_ptr<DefaultsStorage> storage)
    : m_storage(std::move(storage))
{}

bool UserDefaults::contains(const QString &key) const
{
    QMutexLocker locker(&m_mutex);
    return m_storage->contains(key);
}

QStringList UserDefaults::allKeys() const
{
    QMutexLocker locker(&m_mutex);
    return m_storage->keys();
}

QVariant UserDefaults::object(const QString &key) const
{
    QMutexLocker locker(&m_mutex);
    return m_storage->value(key);
}

// Traced: "TRUE" gives true, "2" gives true, "0.0" gives false, "yes" gives false (it is not a
// number). A missing key gives an invalid variant, so false.
bool UserDefaults::boolValue(const QString &key) const
{
    const QVariant v = object(key);
    if (v.typeId() == QMetaType::QString) {
        // INI text: "true"/"false", or a number written as text.
        const QString s = v.toString();
        if (s.compare(QLatin1String("true"), Qt::CaseInsensitive) == 0)
            return true;
        bool ok = false;
        const double d = s.toDouble(&ok);
        return ok && d != 0.0;
    }
    return v.toBool();
}

// Traced: "42" gives 42; "2.9" fails toLongLong, parses as a double and goes through truncToInt64;
// "abc" and a missing key give 0.
qint64 UserDefaults::integer(const QString &key) const
{
    const QVariant v = object(key);
    if (v.typeId() == QMetaType::Bool)
        return v.toBool() ? 1 : 0;
    bool ok = false;
    const qint64 n = v.toLongLong(&ok);
    if (ok)
        return n;
    const double d = v.toDouble(&ok);
    return ok ? truncToInt64(d) : 0;
}

// "1.5" gives 1.5; text that is not a number, or a missing key, gives 0.0.
double UserDefaults::doubleValue(const QString &key) const
{
    const QVariant v = object(key);
    if (v.typeId() == QMetaType::Bool)
        return v.toBool() ? 1.0 : 0.0;
    bool ok = false;
    const double d = v.toDouble(&ok);
    return ok ? d : 0.0;
}

// Only text and the listed number types give a string; a Bool, date, data or list gives nothing.
// An integer written to INI comes back as text, so 42 reads as "42".
std::optional<QString> UserDefaults::string(const QString &key) const
{
    const QVariant v = object(key);
    switch (v.typeId()) {
    case QMetaType::QString:
    case QMetaType::Int: // numbers as their text
    case QMetaType::LongLong:
    case QMetaType::Double:
        return v.toString();
    default:
        return std::nullopt;
    }
}

// Only a stored QDateTime counts; text that looks like a date is not parsed.
std::optional<QDateTime> UserDefaults::date(const QString &key) const
{
    const QVariant v = object(key);
    if (v.typeId() != QMetaType::QDateTime)
        return std::nullopt;
    return v.toDateTime();
}

std::optional<QByteArray> UserDefaults::data(const QString &key) const
{
    const QVariant v = object(key);
    if (v.typeId() != QMetaType::QByteArray)
        return std::nullopt;
    return v.toByteArray();
}

// contains and value are read under one lock, so no write can come between them. A missing key
// gives nothing, unlike an empty list. Traced: {"a"} comes back from INI as the text "a" and
// becomes {"a"}; {} comes back as an invalid value and becomes {}.
std::optional<QStringList> UserDefaults::stringList(const QString &key) const
{
    QMutexLocker locker(&m_mutex);
    if (!m_storage->contains(key))
        return std::nullopt;
    const QVariant v = m_storage->value(key);
    switch (v.typeId()) {
    case QMetaType::QStringList:
    case QMetaType::QVariantList:
        return v.toStringList();
    case QMetaType::QString:
        // INI writes a one-element list as plain text.
        return QStringList{v.toString()};
    default:
        // INI writes an empty list as an invalid value.
        if (!v.isValid())
            return QStringList{};
        return std::nullopt;
    }
}

// Every typed setter ends here, storing a QVariant of the setter's own type.
void UserDefaults::set(const QString &key, const QVariant &value)
{
    QMutexLocker locker(&m_mutex);
    m_storage->setValue(key, value);
}

void UserDefaults::setBool(const QString &key, bool value)
{
    set(key, value);
}
void UserDefaults::setInteger(const QString &key, qint64 value)
{
    set(key, value);
}
void UserDefaults::setDouble(const QString &key, double value)
{
    set(key, value);
}
void UserDefaults::setString(const QString &key, const QString &value)
{
    set(key, value);
}
void UserDefaults::setDate(const QString &key, const QDateTime &value)
{
    set(key, value);
}
void UserDefaults::setData(const QString &key, const QByteArray &value)
{
    set(key, value);
}
void UserDefaults::setStringList(const QString &key, const QStringList &value)
{
    set(key, value);
}

void UserDefaults::removeObject(const QString &key)
{
    QMutexLocker locker(&m_mutex);
    m_storage->remove(key);
}

// For the memory storage this does nothing.
void UserDefaults::synchronize()
{
    QMutexLocker locker(&m_mutex);
    m_storage->sync();
}

// The fallback is built once, the first time the slot is empty. After setStandard(nullptr), the
// next call points the slot back at that same fallback.
UserDefaults &UserDefaults::standard()
{
    UserDefaults *&slot = standardSlot();
    if (!slot) {
        // Made on first use from the program's settings file; the composition root
        // and tests install their own before that.
        static UserDefaults fallback(makeIniDefaultsStorage(Locations::current().settingsFile()));
        slot = &fallback;
    }
    return *slot;
}

// Does not take ownership: the caller keeps the object alive while it is installed. Null brings
// back the fallback on the next standard().
void UserDefaults::setStandard(UserDefaults *defaults)
{
    standardSlot() = defaults;
}

} // namespace tamlo
