// The tray: the flame icon on dark and light panels, in the colour a stated light
// or dark look gives it and as the flame that reads on both; and the program's icon.
#include "ScreenRegistry.h"

#include "app/ApplicationIcon.h"
#include "app/MenuBarIcon.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPixmap>

#include <algorithm>
#include <optional>

namespace tamlo::screenshots {

namespace {

// A tray slot of 22 x 26 pixels on a panel of its colour, the icon centred in it as
// a tray draws it, shown four times larger so its edges can be judged.
QWidget *panelSample(const QColor &panel, const std::optional<QColor> &foreground)
{
    auto *label = new QLabel;
    const QPixmap icon = menuBarIcon(foreground).pixmap(QSize(22, 26));
    QImage sample(22, 26, QImage::Format_ARGB32_Premultiplied);
    sample.fill(panel);
    {
        QPainter painter(&sample);
        painter.drawPixmap((22 - icon.width()) / 2, (26 - icon.height()) / 2, icon);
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
        layout->addWidget(panelSample(QColor(0x2b, 0x2b, 0x2b), QColor(Qt::white)));
        layout->addWidget(panelSample(QColor(0xf2, 0xf2, 0xf2), QColor(Qt::black)));
        return row;
    });
    // No light or dark look stated: the same flame on a dark, a mid and a light panel.
    screens.add(QStringLiteral("shell/tray-icon-either-panel"), [](ScreenContext &) {
        auto *row = new QWidget;
        auto *layout = new QHBoxLayout(row);
        layout->setSpacing(24);
        for (const QColor panel : {QColor(0x1e, 0x1e, 0x1e), QColor(0x3c, 0x3f, 0x41), QColor(0x80, 0x80, 0x80),
                                   QColor(0xdf, 0xdf, 0xdf), QColor(0xff, 0xff, 0xff)})
            layout->addWidget(panelSample(panel, std::nullopt));
        return row;
    });
    // The program's icon at the theme's sizes.
    screens.add(QStringLiteral("shell/application-icon"), [](ScreenContext &) {
        auto *row = new QWidget;
        auto *layout = new QHBoxLayout(row);
        layout->setSpacing(16);
        for (const int side : kApplicationIconSizes) {
            auto *label = new QLabel;
            label->setPixmap(QPixmap::fromImage(renderApplicationIcon(std::min(side, 256))));
            layout->addWidget(label, 0, Qt::AlignBottom);
        }
        return row;
    });
}

} // namespace tamlo::screenshots
