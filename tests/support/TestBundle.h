#pragma once

#include "platform/BundleInfo.h"

#include <QJsonObject>
#include <QString>

namespace tamlo::test {

// Writes <folder>/Info.json holding info (making the folder, replacing an earlier
// file) and returns the bundle read from it. A failed write fails the test.
BundleInfo writeBundle(const QString &folder, const QJsonObject &info);

// writeBundle, installed as BundleInfo::main(). The caller puts an empty bundle back
// (BundleInfo::setMain(BundleInfo(QString()))) when it is done.
void installMainBundle(const QString &folder, const QJsonObject &info);

} // namespace tamlo::test
