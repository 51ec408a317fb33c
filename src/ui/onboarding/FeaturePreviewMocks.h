#pragma once

#include "engine/FocusLevel.h"

#include <QGraphicsEffect>
#include <QList>
#include <QRectF>
#include <QString>
#include <QStringList>
#include <QWidget>

#include <span>

class QFont;

namespace tamlo {

class TextLabel;

// --- Sample data and geometry ------------------------------------------------------

// The dashboard mock's twelve focus bars and the analytics mock's week, in points.
std::span<const double> mockDashboardBarHeights();
std::span<const double> mockAnalyticsBarHeights();
const QStringList &mockAnalyticsDayLabels();

// Bars of equal width spread over box with spacing between them, standing on its
// bottom edge; a bar is never taller than the box nor below zero.
QList<QRectF> mockBarRects(const QRectF &box, std::span<const double> heights, double spacing);

// The filled part of a share track: from its leading edge, share (0 to 1) of its width.
QRectF mockShareFill(const QRectF &track, double share);

// Where a mock's window sits in its fixed frame: its natural size, at most the
// frame's, centred.
QRectF mockWindowRect(const QSizeF &frame, const QSizeF &content);

// The text in at most maxLines lines of width; a longer text ends its last line
// with an ellipsis.
QStringList limitedLines(const QString &text, const QFont &font, double width, int maxLines);

// --- The window look ---------------------------------------------------------------

// Draws a mock's window: its content clipped to a rounded rectangle of radius 12
// with a thin border, over a soft drop shadow, scaled about its centre and faded
// for the showcase's transitions. The shadow reaches past the widget, so a mock
// belongs to a parent with room around it.
class MockWindowEffect : public QGraphicsEffect
{
    Q_OBJECT
public:
    explicit MockWindowEffect(QObject *parent = nullptr);

    // The window's rectangle in the widget's coordinates.
    void setWindowRect(const QRectF &rect);
    void setScale(double scale);
    void setOpacity(double opacity);
    double scale() const { return m_scale; }
    double opacity() const { return m_opacity; }

    QRectF boundingRectFor(const QRectF &sourceRect) const override;

protected:
    void draw(QPainter *painter) override;

private:
    QRectF m_windowRect;
    double m_scale = 1;
    double m_opacity = 1;
};

// A mock screen: a fixed frame holding its content at the content's natural size,
// centred, drawn as a small window. It reads nothing and reacts to nothing; screen
// readers get its name and a description of what it shows.
class MockWindow : public QWidget
{
    Q_OBJECT
public:
    QSize sizeHint() const override { return m_frame; }
    QSize minimumSizeHint() const override { return m_frame; }
    QRectF windowRect() const;
    MockWindowEffect *windowEffect() const { return m_effect; }

protected:
    // frameHeight 0: as tall as the content at the frame's width.
    MockWindow(int frameWidth, int frameHeight, const QString &name, const QString &description,
               QWidget *parent = nullptr);
    // Installs the content; called once by each mock's constructor.
    void setContent(QWidget *content);
    void resizeEvent(QResizeEvent *event) override;

private:
    void place();

    int m_frameHeight;
    QSize m_frame;
    QWidget *m_content = nullptr;
    MockWindowEffect *m_effect;
};

// The tray popover as the flame step shows it; only the level's name changes.
class MockMenuBarPreview : public MockWindow
{
    Q_OBJECT
public:
    explicit MockMenuBarPreview(FocusLevel focusLevel = FocusLevel::idle, QWidget *parent = nullptr);

    FocusLevel focusLevel() const { return m_focusLevel; }
    void setFocusLevel(FocusLevel level);

private:
    FocusLevel m_focusLevel;
    TextLabel *m_levelName;
};

class MockDashboardPreview : public MockWindow
{
    Q_OBJECT
public:
    explicit MockDashboardPreview(QWidget *parent = nullptr);
};

class MockAnalyticsPreview : public MockWindow
{
    Q_OBJECT
public:
    explicit MockAnalyticsPreview(QWidget *parent = nullptr);
};

class MockInsightsPreview : public MockWindow
{
    Q_OBJECT
public:
    explicit MockInsightsPreview(QWidget *parent = nullptr);
};

} // namespace tamlo
