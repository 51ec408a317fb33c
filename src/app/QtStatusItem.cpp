/*
 * Adapts Qt's QSystemTrayIcon to the StatusItem interface. Tray activations become activated
 * signals carrying the pointer's position at that moment. Lists of packed ARGB32 images become one
 * QIcon with a pixmap per size. setIcon and setToolTip do nothing when the value is unchanged.
 */
#include "app/QtStatusItem.h"

#include <QCursor>
#include <QImage>
#include <QPixmap>

#include <cstring>

namespace tamlo {

QtStatusItem::QtStatusItem(QObject *parent)
    : StatusItem(parent)
{
    connect(&m_trayIcon, &QSystemTrayIcon::activated, this, [this](QSystemTrayIcon::ActivationReason reason) {
        switch (reason) {
        case QSystemTrayIcon::Trigger:
            emit activated(Activation::trigger, QCursor::pos());
            break;
        case QSystemTrayIcon::DoubleClick:
            emit activated(Activation::doubleClick, QCursor::pos());
            break;
        case QSystemTrayIcon::Context:
            emit activated(Activation::context, QCursor::pos());
            break;
        case QSystemTrayIcon::MiddleClick:
            emit activated(Activation::middleClick, QCursor::pos());
            break;
        // An unknown reason emits nothing.
        case QSystemTrayIcon::Unknown:
            break;
        }
    });
}

QIcon QtStatusItem::iconOf(const QList<StatusItemImage> &images)
{
    QIcon icon;
    for (const StatusItemImage &image : images) {
        // A 16 × 16 image needs exactly 256 pixels. Images of another count or of non-positive
        // size are skipped, so the copy below never reads past the buffer.
        if (image.width <= 0 || image.height <= 0 || image.pixels.size() != qsizetype(image.width) * image.height)
            continue;
        QImage picture(image.width, image.height, QImage::Format_ARGB32);
        for (int y = 0; y < image.height; ++y)
            std::memcpy(picture.scanLine(y), image.pixels.constData() + qsizetype(y) * image.width,
                        size_t(image.width) * sizeof(quint32));
        icon.addPixmap(QPixmap::fromImage(picture));
    }
    return icon;
}

void QtStatusItem::setIcon(const QList<StatusItemImage> &images)
{
    // An equal list skips rebuilding the icon. An empty or all-invalid list gives an empty icon.
    if (images == m_images)
        return;
    m_images = images;
    m_trayIcon.setIcon(iconOf(images));
}

void QtStatusItem::setToolTip(const QString &text)
{
    if (text != m_trayIcon.toolTip())
        m_trayIcon.setToolTip(text);
}

} // namespace tamlo

#include "moc_QtStatusItem.cpp"
