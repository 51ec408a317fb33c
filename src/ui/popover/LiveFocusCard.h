#pragma once

#include "engine/FocusLevel.h"
#include "ui/components/PlainButton.h"
#include "ui/components/SpokenText.h"
#include "ui/popover/MainPopoverRules.h"

#include <QWidget>

namespace tamlo {

class FlameVisualization;
class FocusScoreService;
class FocusScoreView;
class LiveSessionStop;
class SymbolIcon;
class TextLabel;

// A place pill: one text in 12 medium, padded 10 by 6, on a rounded fill; as the
// permission button it is pressable.
class PlacePill : public PlainButton
{
    Q_OBJECT
public:
    explicit PlacePill(QWidget *parent = nullptr);

    void setPresentation(const PlaceRowPresentation &row);
    const PlaceRowPresentation &presentation() const { return m_row; }
    // The widest the pill may grow; longer names are cut with an ellipsis.
    void setMaximumTextWidth(int width);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QString shownText() const;

    PlaceRowPresentation m_row;
    int m_maximumTextWidth = 1000;
};

// The top of the Focus page: the place row (symbol and pill), the flame of the
// current level framed to 140 high, the level's name with the plateau hint and the
// reassurance line, and yesterday's score in the top-right corner, risen 8 above the
// card. Under the place row, the explanation of how to allow location when the
// desktop has no settings to open. It shows what it is given and computes nothing.
// The card is a keyboard stop that says the level and the session (LiveSessionStop).
class LiveFocusCard : public QWidget
{
    Q_OBJECT
public:
    explicit LiveFocusCard(FocusScoreService *scoreService, QWidget *parent = nullptr);

    // How far the score rises above the card's first row.
    static constexpr int kScoreRise = 8;

    void setFocusState(FocusLevel level, bool plateau);
    // The running session as the live cards draw it (ui/shared/LiveSessionClock.h):
    // whether one runs or is paused, its time and the wait for the next level (the
    // level and the score are the card's own).
    void setSession(const LiveSessionFacts &session);
    const LiveSessionFacts &facts() const;
    void setPlaceRow(const PlaceRowPresentation &row);
    void setLocationHelpShown(bool shown);

    PlacePill *placePill() const { return m_pill; }
    FlameVisualization *flame() const { return m_flame; }
    FocusScoreView *scoreView() const { return m_score; }
    TextLabel *levelLabel() const { return m_level; }
    TextLabel *plateauLabel() const { return m_plateau; }
    QWidget *locationHelp() const { return m_help; }

    // The explanation shown where no location settings can be opened.
    static QString locationHelpText();

signals:
    void placeButtonPressed();
    void locationHelpDismissed();

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    void placeScore();
    void followScore();

    SymbolIcon *m_placeSymbol;
    PlacePill *m_pill;
    QWidget *m_help;
    FlameVisualization *m_flame;
    TextLabel *m_level;
    TextLabel *m_plateau;
    FocusScoreView *m_score;
    FocusScoreService *m_scoreService;
    LiveSessionStop *m_speech;
};

} // namespace tamlo
