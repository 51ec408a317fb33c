// Renders every view with fixed data, offscreen at device pixel ratio 2, to PNG
// files, so the product's look can be reviewed and never silently breaks.
// Usage: tamlo_screenshots [--out DIR] [--only TEXT]
#include "ScreenRegistry.h"

#include "ui/components/Motion.h"
#include "ui/components/Theme.h"
#include "ui/components/ViewKit.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QImage>
#include <QLocale>
#include <QPainter>
#include <QTimeZone>
#include <QVBoxLayout>
#include <QWidget>

#include <cstdio>
#include <cstdlib>
#include <ctime>

namespace {

using namespace tamlo;
using namespace tamlo::screenshots;

constexpr double kDevicePixelRatio = 2.0;

// Every screen sees the same moment: Tuesday 10 March 2026, 10:00 in Berlin.
class FixedClock final : public Clock
{
public:
    QDateTime now() const override { return QDateTime(QDate(2026, 3, 10), QTime(9, 0), QTimeZone::utc()); }
};

// The window background behind a screen.
class Backdrop : public QWidget
{
protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.fillRect(rect(), Theme::background());
    }
};

// An image of one colour shows that nothing was drawn.
bool hasContent(const QImage &image)
{
    const QRgb first = image.pixel(0, 0);
    for (int y = 0; y < image.height(); y += 2) {
        for (int x = 0; x < image.width(); x += 2) {
            if (image.pixel(x, y) != first)
                return true;
        }
    }
    return false;
}

bool render(const Screen &screen, const QDir &out, const Clock &clock)
{
    QObject owner;
    ScreenContext context{clock, &owner};
    Backdrop backdrop;
    auto *layout = new QVBoxLayout(&backdrop);
    layout->setContentsMargins(screen.margin, screen.margin, screen.margin, screen.margin);
    QWidget *view = screen.make(context);
    if (screen.size.width() > 0)
        view->setFixedWidth(screen.size.width());
    if (screen.size.height() > 0)
        view->setFixedHeight(screen.size.height());
    layout->addWidget(view);
    backdrop.adjustSize();
    // Shown for real (offscreen), so views run their appearance rules.
    backdrop.show();
    QCoreApplication::processEvents();
    backdrop.adjustSize();
    QCoreApplication::processEvents();
    // A row that wraps (the session cards' badges) asks for its height once it has its
    // width; the layouts that hold it follow one level a pass.
    for (int pass = 0; pass < 12; ++pass)
        QCoreApplication::processEvents();

    QImage image(backdrop.size() * kDevicePixelRatio, QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(kDevicePixelRatio);
    image.fill(Theme::background());
    backdrop.render(&image);

    const QString path = out.filePath(screen.name + QStringLiteral(".png"));
    QDir().mkpath(QFileInfo(path).absolutePath());
    if (!hasContent(image)) {
        std::fprintf(stderr, "%s: nothing was drawn\n", qPrintable(screen.name));
        return false;
    }
    if (!image.save(path)) {
        std::fprintf(stderr, "%s: cannot write %s\n", qPrintable(screen.name), qPrintable(path));
        return false;
    }
    std::printf("%s\n", qPrintable(path));
    return true;
}

} // namespace

int main(int argc, char **argv)
{
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    // The fixed moment is drawn in Berlin's time, whatever zone the caller has.
    setenv("TZ", "Europe/Berlin", 1);
    tzset();
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    QApplication app(argc, argv);

    QString outDir = QStringLiteral("screenshots");
    QString only;
    const QStringList args = QCoreApplication::arguments();
    for (qsizetype i = 1; i < args.size(); ++i) {
        if (args[i] == QLatin1String("--out") && i + 1 < args.size())
            outDir = args[++i];
        else if (args[i] == QLatin1String("--only") && i + 1 < args.size())
            only = args[++i];
        else {
            std::fprintf(stderr, "usage: tamlo_screenshots [--out DIR] [--only TEXT]\n");
            return 2;
        }
    }

    if (!installViewKit()) {
        std::fprintf(stderr, "the bundled fonts did not load\n");
        return 1;
    }
    // Views show their settled state: no animation is running in a picture.
    Motion::setAnimationsEnabled(false);

    ScreenList screens;
    addKitScreens(screens);
    addPopoverScreens(screens);
    addPopoverShellScreens(screens);
    addInsightsScreens(screens);
    addPopoverTodayScreens(screens);
    addBannerScreens(screens);
    addShellScreens(screens);
    addFriendsScreens(screens);
    addMainWindowScreens(screens);
    addInsightsWindowScreens(screens);
    addAnalyticsScreens(screens);
    addDashboardScreens(screens);
    addOnboardingScreens(screens);
    addUpdateScreens(screens);
    addSettingsScreens(screens);
    addLocalModeScreens(screens);

    const QDir out(outDir);
    const FixedClock clock;
    int failures = 0;
    for (const Screen &screen : screens.screens()) {
        if (!only.isEmpty() && !screen.name.contains(only))
            continue;
        if (!render(screen, out, clock))
            ++failures;
    }
    return failures == 0 ? 0 : 1;
}
