/*
 * Reads the program's configuration from Info.json in the bundle folder and answers key, resource
 * and URL-scheme questions from the parsed object. main() builds one process-wide bundle lazily,
 * on first call, in a function-local slot. setMain replaces that bundle with a copy of the one it
 * is given.
 */
#include "platform/BundleInfo.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>

#include <memory>

namespace tamlo {

namespace {

std::unique_ptr<BundleInfo> &mainSlot()
{
    // A function-local static, so the slot is constructed on first use whatever the static
    // initialisation order.
    static std::unique_ptr<BundleInfo> bundle;
    return bundle;
}

QString defaultBundleFolder()
{
    // An empty variable counts as unset.
    QString fromEnv = qEnvironmentVariable("TAMLO_BUNDLE_DIR");
    if (!fromEnv.isEmpty())
        return fromEnv;
    // cleanPath folds the "..": for example, /opt/app/bin/../share/tamlo becomes
    // /opt/app/share/tamlo.
    return QDir::cleanPath(QCoreApplication::applicationDirPath() + QStringLiteral("/../share/tamlo"));
}

} // namespace

BundleInfo::BundleInfo(QString bundleFolder)
    : m_folder(std::move(bundleFolder))
{
    QFile file(m_folder + QStringLiteral("/Info.json"));
    if (!file.open(QIODevice::ReadOnly))
        return;
    const QJsonDocument doc = QJsonDocument::fromJson(file.readAll());
    // Text that is not JSON, or whose top level is not an object, leaves m_info empty, just as a
    // missing file does.
    if (doc.isObject())
        m_info = doc.object();
}

const BundleInfo &BundleInfo::main()
{
    auto &slot = mainSlot();
    if (!slot)
        slot = std::make_unique<BundleInfo>(defaultBundleFolder());
    return *slot;
}

void BundleInfo::setMain(const BundleInfo &bundle)
{
    mainSlot() = std::make_unique<BundleInfo>(bundle);
}

std::optional<QString> BundleInfo::string(const QString &key) const
{
    const QJsonValue v = m_info.value(key);
    if (!v.isString())
        return std::nullopt;
    return v.toString();
}

std::optional<QString> BundleInfo::resourcePath(const QString &name) const
{
    // Only plain names are looked up: a name with a slash, or "..", is refused, so the lookup
    // stays among the bundle folder's own entries.
    if (name.isEmpty() || name.contains(QLatin1Char('/')) || name == QLatin1String(".."))
        return std::nullopt;
    const QString path = m_folder + QLatin1Char('/') + name;
    if (!QFile::exists(path))
        return std::nullopt;
    return path;
}

QString BundleInfo::bundleIdentifier() const
{
    return string(QStringLiteral("CFBundleIdentifier")).value_or(QString());
}

QStringList BundleInfo::urlSchemes() const
{
    QStringList schemes;
    const QJsonArray types = m_info.value(QStringLiteral("CFBundleURLTypes")).toArray();
    // Entries that are not objects, or that have no scheme array, add nothing; schemes that are
    // not strings are skipped.
    for (const QJsonValue &type : types) {
        const QJsonArray list = type.toObject().value(QStringLiteral("CFBundleURLSchemes")).toArray();
        for (const QJsonValue &scheme : list) {
            if (scheme.isString())
                schemes << scheme.toString();
        }
    }
    return schemes;
}

} // namespace tamlo
