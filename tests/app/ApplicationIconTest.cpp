// The program's icon: drawn at every size of the icon theme, installed where the
// launcher entry finds it, and carried by the windows.
#include "app/ApplicationIcon.h"

#include <gtest/gtest.h>

#include <QColor>
#include <QFileInfo>
#include <QImage>
#include <QTemporaryDir>
#include <QThread>

using namespace tamlo;

TEST(ApplicationIcon, TheDrawingRendersAtEverySizeOfTheTheme)
{
    for (const int side : kApplicationIconSizes) {
        const QImage image = renderApplicationIcon(side);
        ASSERT_FALSE(image.isNull()) << side;
        EXPECT_EQ(image.size(), QSize(side, side));
        // The flame, warm and opaque, in the middle of a dark tile; the corners clear.
        const QColor middle = image.pixelColor(side / 2, side * 3 / 5);
        EXPECT_EQ(middle.alpha(), 255) << side;
        EXPECT_GT(middle.red(), 200) << side;
        EXPECT_GT(middle.red(), middle.blue() + 80) << side;
        const QColor tile = image.pixelColor(side / 8 + 1, side / 2);
        EXPECT_LT(tile.lightness(), 60) << side;
        EXPECT_EQ(image.pixelColor(0, 0).alpha(), 0) << side;
    }
}

TEST(ApplicationIcon, IsInstalledIntoThePersonsIconThemeOnce)
{
    QTemporaryDir home;
    ASSERT_EQ(installApplicationIcon(home.path(), "com.quellhaven.tamlo"), std::nullopt);
    const QString theme = home.path() + "/icons/hicolor/";
    ASSERT_TRUE(QFileInfo::exists(theme + "scalable/apps/com.quellhaven.tamlo.svg"));
    for (const int side : kApplicationIconSizes) {
        const QString path = theme + QString("%1x%1/apps/com.quellhaven.tamlo.png").arg(side);
        const QImage picture(path);
        ASSERT_FALSE(picture.isNull()) << path.toStdString();
        EXPECT_EQ(picture.size(), QSize(side, side));
        // Other programs of the desktop read it.
        EXPECT_TRUE(QFileInfo(path).permissions() & QFile::ReadOther);
    }

    // Up to date: nothing is written again. A missing picture is drawn again.
    const QString small = theme + "16x16/apps/com.quellhaven.tamlo.png";
    const QDateTime written = QFileInfo(small).lastModified();
    QThread::msleep(20);
    ASSERT_EQ(installApplicationIcon(home.path(), "com.quellhaven.tamlo"), std::nullopt);
    EXPECT_EQ(QFileInfo(small).lastModified(), written);
    ASSERT_TRUE(QFile::remove(theme + "48x48/apps/com.quellhaven.tamlo.png"));
    ASSERT_EQ(installApplicationIcon(home.path(), "com.quellhaven.tamlo"), std::nullopt);
    EXPECT_TRUE(QFileInfo::exists(theme + "48x48/apps/com.quellhaven.tamlo.png"));

    // The windows' icon: the installed pictures of the window sizes only; the larger
    // ones stay in the theme for the launcher, not decoded in the program for the run.
    const QIcon icon = applicationIcon(home.path(), "com.quellhaven.tamlo");
    EXPECT_FALSE(icon.isNull());
    EXPECT_TRUE(icon.availableSizes().contains(QSize(128, 128)));
    EXPECT_TRUE(icon.availableSizes().contains(QSize(16, 16)));
    EXPECT_FALSE(icon.availableSizes().contains(QSize(256, 256)));
    EXPECT_FALSE(icon.availableSizes().contains(QSize(512, 512)));
    EXPECT_FALSE(icon.pixmap(32, 32).isNull());
}

TEST(ApplicationIcon, WithoutInstalledPicturesTheWindowsDrawTheDrawing)
{
    QTemporaryDir home;
    const QIcon icon = applicationIcon(home.path(), "com.quellhaven.tamlo");
    EXPECT_FALSE(icon.pixmap(48, 48).isNull());
}
