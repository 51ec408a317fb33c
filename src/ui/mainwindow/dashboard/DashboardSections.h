#pragma once

#include "engine/FocusLevel.h"
#include "engine/FocusSession.h"
#include "platform/Scheduler.h"
#include "ui/components/PlainButton.h"
#include "ui/components/RollingText.h"
#include "ui/components/TamloCard.h"

#include <QDateTime>
#include <QPointer>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>

class QHBoxLayout;
class QStackedWidget;
class QVBoxLayout;

namespace tamlo {

class Clock;
class ColorDot;
class CompactFocusScore;
class DashFlameVisualization;
class DashboardViewModel;
class LiveSessionStop;
class FoldReveal;
class SpringValue;
class SymbolIcon;
class TextLabel;

// The level bar: a rounded track with the level's gradient filled to the level's
// share (a quarter per level). A change of level on screen moves the fill a quarter
// on a spring; a level set while the bar is hidden (the first one of a session) is
// drawn at once.
class LevelBar : public QWidget
{
    Q_OBJECT
public:
    LevelBar(int height, double cornerRadius, QWidget *parent = nullptr);

    void setLevel(FocusLevel level);
    FocusLevel level() const { return m_level; }
    // The fill's width now, and the share of the track it is moving to.
    double fillWidth() const;
    double targetFill() const;
    bool isMoving() const;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    double m_cornerRadius;
    FocusLevel m_level = FocusLevel::idle;
    SpringValue *m_fill;
};

// "Co-working with …" and the group's running clock on an accent-tinted plate. The
// clock ticks once a second while the banner is on screen.
class CoWorkingBanner : public QWidget
{
    Q_OBJECT
public:
    CoWorkingBanner(const Clock &clock, Scheduler &scheduler, QWidget *parent = nullptr);

    void setGroup(const QString &who, const QDateTime &createdAt);
    QString text() const;
    QString clockText() const;

protected:
    void paintEvent(QPaintEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;

private:
    void tick();

    const Clock &m_clock;
    Scheduler &m_scheduler;
    QDateTime m_createdAt;
    TextLabel *m_text;
    TextLabel *m_clockLabel;
    std::unique_ptr<ScheduledTask> m_ticking;
};

// The running session in large: level, co-working banner, clock, activity and place,
// level bar and the time to the next level. Shown only while a session runs.
class CurrentSessionSection : public TamloCard
{
    Q_OBJECT
public:
    explicit CurrentSessionSection(DashboardViewModel &model, QWidget *parent = nullptr);

    void refresh();

    TextLabel *levelLabel() const { return m_level; }
    RollingText *clockLabel() const { return m_clock; }
    CoWorkingBanner *banner() const { return m_banner; }
    LevelBar *levelBar() const { return m_bar; }
    // The texts of the activity line and the last row as shown (empty when hidden).
    QStringList activityTexts() const;
    QStringList nextLevelTexts() const;

private:
    DashboardViewModel &m_model;
    TextLabel *m_level;
    CoWorkingBanner *m_banner;
    RollingText *m_clock;
    QWidget *m_activityRow;
    ColorDot *m_dot;
    TextLabel *m_activity;
    TextLabel *m_pausedMark;
    TextLabel *m_placeDot;
    SymbolIcon *m_placeSymbol;
    TextLabel *m_place;
    LevelBar *m_bar;
    QWidget *m_nextRow;
    SymbolIcon *m_nextSymbol;
    TextLabel *m_next;
    QWidget *m_peak;
};

// The flow card's content: the flame of the current level with its name, bar, clock
// and countdown while a session runs, the idle invitation otherwise; the place in the
// top-left corner and yesterday's score in the top-right.
class FlowSection : public QWidget
{
    Q_OBJECT
public:
    explicit FlowSection(DashboardViewModel &model, QWidget *parent = nullptr);

    void refresh();

    DashFlameVisualization *flame() const { return m_flame; }
    TextLabel *levelLabel() const { return m_level; }
    RollingText *clockLabel() const { return m_clock; }
    LevelBar *levelBar() const { return m_bar; }
    bool showsSession() const;
    QStringList lineTexts() const;
    CompactFocusScore *score() const { return m_score; }
    LiveSessionStop *speech() const { return m_speech; }

private:
    DashboardViewModel &m_model;
    LiveSessionStop *m_speech;
    QVBoxLayout *m_column;
    DashFlameVisualization *m_flame;
    QWidget *m_sessionPart;
    QWidget *m_idlePart;
    TextLabel *m_level;
    LevelBar *m_bar;
    RollingText *m_clock;
    TextLabel *m_dotAfterClock;
    TextLabel *m_next;
    QWidget *m_peak;
    QWidget *m_placeRow;
    TextLabel *m_place;
    CompactFocusScore *m_score;
};

// Makes the card of one completed session in the list (ownership passes to parent).
using SessionCardFactory =
    std::function<QWidget *(const FocusSession &session, DashboardViewModel &model, QWidget *parent)>;

// Today's finished sessions under a header that folds them away: five cards and an
// "N more" line, or "No sessions yet today".
class CompletedSessionsSection : public QWidget
{
    Q_OBJECT
public:
    CompletedSessionsSection(DashboardViewModel &model, SessionCardFactory makeCard, QWidget *parent = nullptr);

    void refresh();

    QAbstractButton *header() const { return m_header; }
    QList<QWidget *> cards() const { return m_cards; }
    // The count badge's and the "N more" line's texts; empty while not shown.
    QString countText() const;
    QString moreText() const;
    bool showsEmptyState() const;

private:
    DashboardViewModel &m_model;
    SessionCardFactory m_makeCard;
    QAbstractButton *m_header;
    TextLabel *m_count;
    SymbolIcon *m_chevron;
    QWidget *m_list;
    QVBoxLayout *m_listLayout;
    QWidget *m_empty;
    QWidget *m_moreRow;
    TextLabel *m_more;
    FoldReveal *m_fold; // opens and closes the empty state or the list
    QList<QWidget *> m_cards;
    QList<QUuid> m_shownIds;
};

} // namespace tamlo
