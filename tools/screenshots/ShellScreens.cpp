// The tray: the flame icon on dark and light panels.
#include "ScreenRegistry.h"

#include "app/MenuBarIcon.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPixmap>

namespace tamlo::screenshots {

namespace {

// The 18-point icon at 2x on a panel of its colour, shown four times larger so
// its edges can be judged.
QWidget *panelSample(const QColor &panel, const QColor &foreground)
{
    auto *label = new QLabel;
    const QImage icon = menuBarFlameImage(foreground, 2.0);
    QImage sample(icon.size(), QImage::Format_ARGB32_Premultiplied);
    sample.fill(panel);
    {
        QPainter painter(&sample);
        painter.drawImage(sample.rect(), icon);
    }
    label->setPixmap(QPixmap::fromImage(sample.scaled(sample.size() * 4, Qt::KeepAspectRatio, Qt::FastTransformation)));
    return label;
}

} // namespace

void addShellScreens(ScreenList &screens)
{
    screens.add(QStringLiteral("shell/tray-icon"), [](ScreenContext &) {
        auto *row = new QWidget;
        auto *layout = new QHBoxLayout(row);
        layout->setSpacing(24);
        layout->addWidget(panelSample(QColor(0x2b, 0x2b, 0x2b), Qt::white));
        layout->addWidget(panelSample(QColor(0xf2, 0xf2, 0xf2), QColor(0x20, 0x20, 0x20)));
        return row;
    });
}

} // namespace tamlo::screenshots
