#pragma once

// Header-only, as ViewTest.h: suites that include it link tamlo_ui_components.
#include "ui/components/FocusRing.h"

#include "QtText.h"

#include <QAbstractScrollArea>
#include <QAccessible>
#include <QApplication>
#include <QImage>
#include <QList>
#include <QRect>
#include <QString>
#include <QTest>
#include <QWidget>

#include <algorithm>
#include <cmath>

namespace tamlo::test {

// One keyboard stop as Tab or Shift+Tab reached it.
struct KeyboardStop
{
    QWidget *widget = nullptr;
    QString name;        // what a screen reader calls it
    QString className;   // for the failure message
    int ringPixels = 0;  // pixels in the ring's colour while it has the focus
    int plainPixels = 0; // the same without the focus
    // Pixels that change with the focus to a colour at least 3:1 from what was
    // there: a ring of the control's own colour (white on the accent fill, say).
    int contrastingPixels = 0;
    QImage focusedPicture; // the control while it has the focus
    // Shown within every scrolled area it is in when it took the focus.
    bool inSight = true;
    bool ringShown() const { return ringPixels - plainPixels >= 8 || contrastingPixels >= 8; }
};

// Whether widget shows within every scrolled area it is in: all of it in the area's
// view, or all of the view where it is larger.
inline bool inSightOfScrollAreas(const QWidget *widget)
{
    for (const QWidget *up = widget->parentWidget(); up; up = up->parentWidget()) {
        const auto *area = qobject_cast<const QAbstractScrollArea *>(up);
        const QWidget *view = area ? area->viewport() : nullptr;
        if (!view || !view->isAncestorOf(widget))
            continue;
        const QRect shown(widget->mapTo(view, QPoint(0, 0)), widget->size());
        const QRect seen = shown & view->rect();
        if (seen.height() < std::min(shown.height(), view->height()) ||
            seen.width() < std::min(shown.width(), view->width()))
            return false;
    }
    return true;
}

// The stops that were out of sight when they took the focus; empty when there is none.
inline QString stopsOutOfSight(const QList<KeyboardStop> &stops)
{
    QString text;
    for (const KeyboardStop &stop : stops) {
        if (!stop.inSight)
            text += QStringLiteral("%1 \"%2\"\n").arg(stop.className, stop.name);
    }
    return text;
}

// Pixels of an image close to the focus ring's colour.
inline int ringColouredPixels(const QImage &image)
{
    const QColor ring = focusRingColor();
    int count = 0;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            const QColor pixel = image.pixelColor(x, y);
            if (std::abs(pixel.red() - ring.red()) + std::abs(pixel.green() - ring.green()) +
                    std::abs(pixel.blue() - ring.blue()) <=
                24)
                ++count;
        }
    }
    return count;
}

// Pixels at the same place in two pictures of one size whose colours differ at
// least 3:1.
inline int contrastingPixels(const QImage &focused, const QImage &plain)
{
    if (focused.size() != plain.size())
        return 0;
    int count = 0;
    for (int y = 0; y < focused.height(); ++y) {
        for (int x = 0; x < focused.width(); ++x) {
            const QColor a = focused.pixelColor(x, y);
            const QColor b = plain.pixelColor(x, y);
            if (a != b && contrastRatio(a, b) >= 3)
                ++count;
        }
    }
    return count;
}

inline QString spokenNameOf(QWidget *widget)
{
    QAccessibleInterface *face = QAccessible::queryAccessibleInterface(widget);
    return face ? face->text(QAccessible::Name) : widget->accessibleName();
}

// Presses key (Tab or Backtab) in the active window until the focus comes back to
// the stop it reached first (or after limit presses), and returns the stops in the
// order they were reached, each once, with how its picture changed with the focus.
inline QList<KeyboardStop> walkFocusChain(QWidget *window, Qt::Key key, int limit = 80)
{
    QList<KeyboardStop> stops;
    window->activateWindow();
    if (!QTest::qWaitForWindowActive(window))
        return stops;
    for (int press = 0; press < limit; ++press) {
        QWidget *from = QApplication::focusWidget() ? QApplication::focusWidget() : window;
        QTest::keyClick(from, key);
        QCoreApplication::processEvents();
        QWidget *focused = QApplication::focusWidget();
        if (!focused)
            break;
        if (!stops.isEmpty() && stops.first().widget == focused)
            break;
        KeyboardStop stop;
        stop.widget = focused;
        stop.name = spokenNameOf(focused);
        stop.className = QString::fromLatin1(focused->metaObject()->className());
        stop.focusedPicture = focused->grab().toImage();
        stop.ringPixels = ringColouredPixels(stop.focusedPicture);
        stop.inSight = inSightOfScrollAreas(focused);
        stops.append(stop);
    }
    // The same stops without the focus, for comparison.
    if (QWidget *focused = QApplication::focusWidget())
        focused->clearFocus();
    QCoreApplication::processEvents();
    for (KeyboardStop &stop : stops) {
        const QImage plain = stop.widget->grab().toImage();
        stop.plainPixels = ringColouredPixels(plain);
        stop.contrastingPixels = contrastingPixels(stop.focusedPicture, plain);
    }
    return stops;
}

// The control that has the focus now, as a walk records a stop: its name and whether
// its picture shows the ring, compared with its picture once the focus has left it
// (the check takes the focus away). Empty when nothing has the focus.
inline KeyboardStop focusedStop()
{
    KeyboardStop stop;
    QWidget *focused = QApplication::focusWidget();
    if (!focused)
        return stop;
    stop.widget = focused;
    stop.name = spokenNameOf(focused);
    stop.className = QString::fromLatin1(focused->metaObject()->className());
    stop.focusedPicture = focused->grab().toImage();
    stop.ringPixels = ringColouredPixels(stop.focusedPicture);
    focused->clearFocus();
    QCoreApplication::processEvents();
    const QImage plain = focused->grab().toImage();
    stop.plainPixels = ringColouredPixels(plain);
    stop.contrastingPixels = contrastingPixels(stop.focusedPicture, plain);
    return stop;
}

// A failure message for the stops that fail: unnamed or without a ring.
inline QString faultyStops(const QList<KeyboardStop> &stops)
{
    QString text;
    for (int i = 0; i < stops.size(); ++i) {
        const KeyboardStop &stop = stops.at(i);
        if (stop.name.isEmpty() || !stop.ringShown())
            text += QStringLiteral("stop %1 %2 \"%3\"%4%5\n")
                        .arg(i + 1)
                        .arg(stop.className, stop.name, stop.name.isEmpty() ? QStringLiteral(" unnamed") : QString(),
                             stop.ringShown() ? QString()
                                              : QStringLiteral(" ringless (%1 / %2, %3)")
                                                    .arg(stop.ringPixels)
                                                    .arg(stop.plainPixels)
                                                    .arg(stop.contrastingPixels));
    }
    return text;
}

// A part of a page that is read as a whole: the widgets it is made of (a column may
// be the left halves of two rows).
using LayoutRegion = QList<const QWidget *>;
template <typename... Widgets> LayoutRegion region(const Widgets *...widgets)
{
    return {static_cast<const QWidget *>(widgets)...};
}

// The stops in the order of their layout, as a person reads it: region by region
// (regions: the page's parts in reading order, such as the sidebar, a full-width card
// on top, then the left and the right column; a stop in none of them comes last),
// and within a region top to bottom, a row left to right.
inline QList<QWidget *> layoutOrder(const QList<KeyboardStop> &stops, const QList<LayoutRegion> &regions)
{
    const auto regionOf = [&regions](const QWidget *widget) {
        for (int i = 0; i < regions.size(); ++i) {
            for (const QWidget *part : regions.at(i)) {
                if (part && (part == widget || part->isAncestorOf(widget)))
                    return i;
            }
        }
        return int(regions.size());
    };
    const auto place = [](const QWidget *widget) {
        return QRect(widget->mapTo(widget->window(), QPoint(0, 0)), widget->size());
    };
    QList<QWidget *> ordered;
    for (const KeyboardStop &stop : stops)
        ordered.append(stop.widget);
    std::stable_sort(ordered.begin(), ordered.end(), [&](const QWidget *a, const QWidget *b) {
        const int regionA = regionOf(a);
        const int regionB = regionOf(b);
        if (regionA != regionB)
            return regionA < regionB;
        const QRect rectA = place(a);
        const QRect rectB = place(b);
        // One row: their heights overlap by at least half the smaller one.
        const int overlap = std::min(rectA.bottom(), rectB.bottom()) - std::max(rectA.top(), rectB.top());
        if (overlap * 2 >= std::min(rectA.height(), rectB.height()))
            return rectA.left() < rectB.left();
        return rectA.top() < rectB.top();
    });
    return ordered;
}

// The stops Tab reached (a walk round the whole window) against their layout order:
// empty when they agree, otherwise both orders by name. The walk is a circle; it is
// read from the stop the layout puts first.
inline QString layoutOrderFault(const QList<KeyboardStop> &stops, const QList<LayoutRegion> &regions)
{
    const QList<QWidget *> expected = layoutOrder(stops, regions);
    QList<QWidget *> walked;
    for (const KeyboardStop &stop : stops)
        walked.append(stop.widget);
    if (!expected.isEmpty()) {
        const qsizetype first = walked.indexOf(expected.first());
        if (first > 0)
            walked = walked.mid(first) + walked.mid(0, first);
    }
    if (walked == expected)
        return {};
    const auto names = [](const QList<QWidget *> &widgets) {
        QStringList list;
        for (QWidget *widget : widgets)
            list << spokenNameOf(widget);
        return list.join(QStringLiteral(" | "));
    };
    return QStringLiteral("Tab:    %1\nlayout: %2").arg(names(walked), names(expected));
}

} // namespace tamlo::test
