// A window of a native Wayland (or X11) application for tests: its application
// id (the desktop id it names) is the first argument. Lives until it is ended.
#include <QGuiApplication>
#include <QRasterWindow>

int main(int argc, char **argv)
{
    QGuiApplication application(argc, argv);
    const QStringList arguments = QCoreApplication::arguments();
    if (arguments.size() < 2)
        return 2;
    QGuiApplication::setDesktopFileName(arguments.at(1));
    QRasterWindow window;
    window.setTitle(arguments.at(1));
    window.resize(320, 200);
    window.show();
    return QGuiApplication::exec();
}
