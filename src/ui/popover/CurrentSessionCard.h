#pragma once

#include "engine/FocusLevel.h"

#include <QPointer>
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

// The level bar: a gray track with the level's gradient filled to the session's
// progress (levelProgress: a quarter per level, growing toward the next).
class LevelProgressBar : public QWidget
{
    Q_OBJECT
public:
    explicit LevelProgressBar(QWidget *parent = nullptr);

    FocusLevel level() const { return m_level; }
    double progress() const { return m_progress; }
    void setProgress(FocusLevel level, double progress);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    FocusLevel m_level = FocusLevel::idle;
    double m_progress = 0;
};

// The running session as it develops, as every view shows it (engine/SessionFigures.h):
// its focus time, what and where, the level with its bar, the time per category and
// what comes next. It follows the engine, redrawing once per burst of its changes.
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
