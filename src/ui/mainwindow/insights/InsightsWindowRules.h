#pragma once

#include "engine/FocusScore.h"
#include "insights/StructuredInsight.h"

#include <QColor>
#include <QString>
#include <QStringList>

namespace tamlo {

// The main window's Insights page: what it shows when, its texts and its colours,
// as plain functions without widgets.

// Which parts of the page show below the header and the score card.
struct InsightsWindowSections
{
    bool lookingAhead = false; // the card beside the score card, which is then at most 260 wide
    bool weekly = false;
    bool observedPatterns = false;
    bool locked = false; // nothing cached: how insights are unlocked
    bool footer = false;
    bool accountServiceNote = false; // local mode: the line in place of the AI texts

    friend bool operator==(const InsightsWindowSections &, const InsightsWindowSections &) = default;
};

// An empty looking-ahead text still counts as one; observed patterns alone bring no
// footer. In local mode only the note that AI insights need an account service shows.
InsightsWindowSections insightsWindowSections(bool hasLookingAhead, qsizetype weeklyCount, qsizetype patternCount,
                                              bool localMode = false);

// The band name of a score, bounds inclusive: "Deep Focus" (80 to 100), "Focused",
// "Building", "Warming Up" and, below 20 or above 100, "Getting Started".
QString scoreLabel(int overallScore);

// How much of the score ring is drawn: the score out of 100, within 0 and 1.
double scoreRingFraction(int overallScore);

// What the ring shows in its middle, and in which colour: the score in its band's
// colour, also for a day without one (0, "Getting Started"), unlike the compact
// gauges of the dashboard and the popover, which draw an empty ring then.
QString scoreRingText(const FocusScoreData &score);
QColor scoreRingColor(const FocusScoreData &score);

// The score card's hours line: the scored day's hours with one decimal, named as
// that day's ("2.5h yesterday"). Hours that are not a number or below zero (a
// damaged history) read as 0.
QString scoreHoursText(double hoursTracked);

// The text cut at every blank line ("\n\n"), each piece trimmed, empty pieces
// dropped. A single line break does not cut.
QStringList insightParagraphs(const QString &text);

// The mark of the looking-ahead card's paragraph at position: its symbol and
// colour, repeating every four paragraphs.
QString lookingAheadSymbol(qsizetype position);
QColor lookingAheadColor(qsizetype position);

// The accent of the weekly or pattern card at position, repeating every five cards.
QColor insightAccent(qsizetype position);

// The badge symbol of a weekly insight: the first group of words found anywhere in
// its headline and what (any letter case, also inside longer words) decides; times
// before apps, apps before sessions, sessions before days, days before focus;
// "sparkle" when none is found.
QString patternIcon(const StructuredInsight &insight);

} // namespace tamlo
