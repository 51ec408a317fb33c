#pragma once

#include "engine/FocusLevel.h"

#include <QList>
#include <QPointer>
#include <QStringList>
#include <QWidget>

#include <vector>

class QVBoxLayout;

namespace tamlo {

class AppTrackerInterface;
class ColorDot;
class QueuedRefresh;
class FocusEngineInterface;
class SymbolIcon;
class TextLabel;

// The level bar: a gray track with the level's gradient filled to the level's share
// (levelBarFill: a quarter per level).
class LevelProgressBar : public QWidget
{
    Q_OBJECT
public:
    explicit LevelProgressBar(QWidget *parent = nullptr);

    FocusLevel level() const { return m_level; }
    double progress() const { return m_progress; }
    void setLevel(FocusLevel level);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    FocusLevel m_level = FocusLevel::idle;
    double m_progress = 0;
};

// The running session as it develops: its elapsed time, the application in front
// and the place, the level with its bar, the seconds per category with their share
// of the elapsed time, and what comes next. It follows the engine and the tracker,
// redrawing once per burst of their changes.
class CurrentSessionCard : public QWidget
{
    Q_OBJECT
public:
    CurrentSessionCard(FocusEngineInterface *viewModel, AppTrackerInterface *appTracker, QWidget *parent = nullptr);

    // Reads the engine and the tracker and shows what they say now.
    void refresh();

    TextLabel *elapsedLabel() const { return m_elapsed; }
    TextLabel *levelLabel() const { return m_levelName; }
    LevelProgressBar *progressBar() const { return m_bar; }
    QWidget *activityBlock() const { return m_activity; }
    QWidget *outlookRow() const { return m_outlook; }
    TextLabel *outlookText() const { return m_outlookText; }
    int activityRowCount() const { return int(m_rows.size()); }
    // Row 2's texts as shown (category, "in", application, then the place's).
    QStringList activityTexts() const;
    // Each activity row's name, share and seconds as shown.
    QList<QStringList> activityRows() const;

protected:
    void paintEvent(QPaintEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    struct ActivityRowWidgets
    {
        QWidget *row;
        ColorDot *dot;
        TextLabel *name;
        TextLabel *share;
        TextLabel *seconds;
    };

    QPointer<FocusEngineInterface> m_viewModel;
    QPointer<AppTrackerInterface> m_appTracker;
    FocusLevel m_level = FocusLevel::idle;
    QueuedRefresh *m_queued;

    TextLabel *m_elapsed;
    QWidget *m_appPart;
    TextLabel *m_category;
    TextLabel *m_in = nullptr;
    TextLabel *m_app;
    QWidget *m_placePart;
    TextLabel *m_place;
    TextLabel *m_levelName;
    LevelProgressBar *m_bar;
    QWidget *m_activity;
    QVBoxLayout *m_activityRows;
    std::vector<ActivityRowWidgets> m_rows;
    QWidget *m_outlook;
    SymbolIcon *m_outlookSymbol;
    TextLabel *m_outlookCaption;
    TextLabel *m_outlookText;
};

} // namespace tamlo
