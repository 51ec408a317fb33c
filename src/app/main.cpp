#include "platform/BundleInfo.h"

#include <QAction>
#include <QApplication>
#include <QMenu>
#include <QPainter>
#include <QPainterPath>
#include <QSystemTrayIcon>

namespace {

// A placeholder flame until the tray controller draws the real one.
QIcon placeholderIcon()
{
    QPixmap pixmap(36, 36);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath flame;
    flame.moveTo(18, 3);
    flame.cubicTo(26, 12, 30, 20, 26, 28);
    flame.cubicTo(23, 33, 13, 33, 10, 28);
    flame.cubicTo(6, 20, 12, 13, 18, 3);
    painter.fillPath(flame, QColor(255, 159, 10));
    return QIcon(pixmap);
}

} // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Tamlo"));
    QApplication::setApplicationVersion(
        tamlo::BundleInfo::main().string(QStringLiteral("CFBundleShortVersionString")).value_or(QStringLiteral("1.0.0")));
    QApplication::setQuitOnLastWindowClosed(false);

    QSystemTrayIcon tray(placeholderIcon());
    tray.setToolTip(QStringLiteral("Tamlo"));
    QMenu menu;
    QAction *quit = menu.addAction(QStringLiteral("Quit Tamlo"));
    quit->setShortcut(QKeySequence(QStringLiteral("Ctrl+Q")));
    QObject::connect(quit, &QAction::triggered, &app, &QApplication::quit);
    tray.setContextMenu(&menu);
    tray.show();

    return app.exec();
}
