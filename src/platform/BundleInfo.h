#pragma once

#include <QJsonObject>
#include <QJsonValue>
#include <QString>
#include <QStringList>

#include <optional>

namespace tamlo {

// The application bundle: the folder share/tamlo next to the executable's bin/,
// holding "Info.json" (the program's configuration: backend address and key,
// place-search key, analytics key, version strings, URL scheme) and resources
// such as "Secrets.xcconfig".
class BundleInfo
{
public:
    // Reads <bundleFolder>/Info.json. A missing or unreadable file gives an empty bundle.
    explicit BundleInfo(QString bundleFolder);

    // The bundle of the running program: $TAMLO_BUNDLE_DIR when set, otherwise
    // <executable folder>/../share/tamlo. Tests install their own with setMain.
    static const BundleInfo &main();
    static void setMain(const BundleInfo &bundle);

    QString bundleFolder() const { return m_folder; }

    // A key's text; absent when the key is missing or its value is not a string.
    std::optional<QString> string(const QString &key) const;
    QJsonValue value(const QString &key) const { return m_info.value(key); }

    // The path of a resource inside the bundle, when it exists.
    std::optional<QString> resourcePath(const QString &name) const;

    QString bundleIdentifier() const;
    // Every scheme declared under CFBundleURLTypes, in order.
    QStringList urlSchemes() const;

private:
    QString m_folder;
    QJsonObject m_info;
};

} // namespace tamlo
