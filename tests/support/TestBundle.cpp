/*
 * Writes a bundle's Info.json into a folder and loads it as a BundleInfo, optionally making that
 * bundle the main one.
 */
#include "TestBundle.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QJsonDocument>

namespace tamlo::test {

BundleInfo writeBundle(const QString &folder, const QJsonObject &info)
{
    QDir().mkpath(folder);
    QFile file(folder + QStringLiteral("/Info.json"));
    // Failures here are non-fatal test failures, and a BundleInfo is still returned.
    EXPECT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate)) << file.fileName().toStdString();
    EXPECT_TRUE(file.write(QJsonDocument(info).toJson()) >= 0);
    // Closing flushes the file before BundleInfo is built from the folder.
    file.close();
    return BundleInfo(folder);
}

void installMainBundle(const QString &folder, const QJsonObject &info)
{
    BundleInfo::setMain(writeBundle(folder, info));
}

} // namespace tamlo::test
