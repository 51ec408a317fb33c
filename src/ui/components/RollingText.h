#pragma once

#include "ui/components/TextLabel.h"

#include <vector>

namespace tamlo {

class TweenValue;

// How a number's columns change, right-aligned: the character before, after (empty
// where the number is shorter) and whether the column rolls.
struct DigitRoll
{
    QString from;
    QString to;
    bool rolls = false;

    friend bool operator==(const DigitRoll &, const DigitRoll &) = default;
};
std::vector<DigitRoll> digitRolls(const QString &from, const QString &to);

// A clock or count whose changed characters roll into place: each leaves upwards as
// the new one comes in from below, as a number counting up does; the unchanged ones
// stand still. At rest it is drawn as any text label.
class RollingText : public TextLabel
{
    Q_OBJECT
public:
    static constexpr int kRollMs = 350;

    RollingText(const QFont &font, const QColor &color, QWidget *parent = nullptr);

    // Shows text, rolling from what was shown (at once while off screen).
    void roll(const QString &text);

    bool isRolling() const;
    // 0 as the roll starts, 1 when the new text stands in place.
    double rollProgress() const;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    TweenValue *m_roll;
    QString m_from; // what rolls out
};

} // namespace tamlo
