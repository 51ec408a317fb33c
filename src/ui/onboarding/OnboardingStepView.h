#pragma once

#include <QColor>
#include <QFont>
#include <QString>
#include <QWidget>

class QBoxLayout;
class QVBoxLayout;

namespace tamlo {

class TextLabel;

// The frame every onboarding step shares: one centred column with 24 points
// between its parts, inset 32 on the left and right and ending 32 above the
// bottom, at least 450 tall. Steps lay out with nested layouts rather than
// container widgets, so glows and shadows reach across the whole step.
// appear() runs each time the step is shown, disappear() each time it is hidden.
class OnboardingStepView : public QWidget
{
    Q_OBJECT
public:
    static constexpr int kMinimumHeight = 450;

    explicit OnboardingStepView(QWidget *parent = nullptr);

protected:
    QVBoxLayout *column() const { return m_column; }

    virtual void appear() {}
    virtual void disappear() {}

    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;

private:
    QVBoxLayout *m_column;
};

// A text of the steps: plain, one font and colour, wrapped; centred lines unless
// leading is asked for.
TextLabel *stepText(const QString &text, const QFont &font, const QColor &color, bool centred = true);

// A text whose lines are split where "\n" stands, lineSpacing apart, as a column.
QVBoxLayout *stepTextLines(const QString &text, const QFont &font, const QColor &color, int lineSpacing,
                           bool centred = true);

// The small muted row of a lock and a privacy note.
QBoxLayout *privacyNote(const QString &text);

// A soft glow of color around a symbol (or any widget), blur as the design gives it.
void addGlow(QWidget *widget, const QColor &color, double blurRadius);

} // namespace tamlo
