#include "app/ApplicationIcon.h"

#include "platform/PrivateFile.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImageReader>
#include <QPixmap>

namespace tamlo {

namespace {

QByteArray readAll(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

std::optional<QString> writeIfChanged(const QString &path, const QByteArray &contents)
{
    if (QFile::exists(path) && readAll(path) == contents)
        return std::nullopt;
    if (!QDir().mkpath(QFileInfo(path).absolutePath()))
        return QStringLiteral("Could not make the folder of ") + path;
    QString error;
    if (!writePrivateFile(path, contents, &error))
        return error;
    // Icons are read by the desktop's programs.
    QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup | QFile::ReadOther);
    return std::nullopt;
}

} // namespace

QImage renderApplicationIcon(int side)
{
    if (side <= 0)
        return {};
    // Qt's SVG image reader, loaded only when pictures are drawn.
    QImageReader reader(kApplicationIconResource);
    reader.setScaledSize(QSize(side, side));
    return reader.read();
}

QIcon applicationIcon(const QString &dataHome, const QString &iconName)
{
    const QString theme = dataHome + QStringLiteral("/icons/hicolor/");
    QIcon icon;
    for (const int side : kApplicationIconSizes) {
        if (side > kWindowIconLargestSize)
            break;
        const QString path = theme + QStringLiteral("%1x%1/apps/").arg(side) + iconName + QStringLiteral(".png");
        // Read with Qt's own PNG reader only: a reader that may detect the format asks
        // every image plugin first (SVG, JPEG, GIF …, all loaded for the run).
        QImageReader reader(path, "png");
        reader.setAutoDetectImageFormat(false);
        const QImage picture = reader.read();
        if (picture.isNull())
            return QIcon(kApplicationIconResource);
        icon.addPixmap(QPixmap::fromImage(picture));
    }
    return icon;
}

std::optional<QString> installApplicationIcon(const QString &dataHome, const QString &iconName)
{
    const QString theme = dataHome + QStringLiteral("/icons/hicolor/");
    const QByteArray drawing = readAll(kApplicationIconResource);
    if (drawing.isEmpty())
        return QStringLiteral("The program carries no icon");
    const QString scalable = theme + QStringLiteral("scalable/apps/") + iconName + QStringLiteral(".svg");
    // The pictures follow the drawing: drawn again only when it changed or one is missing.
    bool current = readAll(scalable) == drawing;
    for (const int side : kApplicationIconSizes) {
        current = current &&
                  QFile::exists(theme + QStringLiteral("%1x%1/apps/").arg(side) + iconName + QStringLiteral(".png"));
    }
    if (current)
        return std::nullopt;
    for (const int side : kApplicationIconSizes) {
        QByteArray png;
        QBuffer buffer(&png);
        buffer.open(QIODevice::WriteOnly);
        if (!renderApplicationIcon(side).save(&buffer, "PNG"))
            return QStringLiteral("Could not draw the icon at %1 pixels").arg(side);
        if (std::optional<QString> error = writeIfChanged(
                theme + QStringLiteral("%1x%1/apps/").arg(side) + iconName + QStringLiteral(".png"), png))
            return error;
    }
    // The drawing last: it marks the set as complete.
    return writeIfChanged(scalable, drawing);
}

} // namespace tamlo
