#pragma once

#include "ui/components/TextLabel.h"

#include <QColor>
#include <QFont>
#include <QList>
#include <QString>
#include <QWidget>

class QAbstractButton;
class QBoxLayout;
class QVBoxLayout;

namespace tamlo {

// The frame every onboarding step shares: one centred column with 24 points
// between its parts, inset 32 on the left and right and ending 32 above the
// bottom, at least 450 tall. Steps lay out with nested layouts rather than
// container widgets, so glows and shadows reach across the whole step.
// appear() runs each time the step is shown, disappear() each time it is hidden.
//
// A person arriving on a step lands on its main button, which tells screen readers
// where they are and what the step says: "Step 2 of 7. <title>. <text>".
class OnboardingStepView : public QWidget
{
    Q_OBJECT
public:
    static constexpr int kMinimumHeight = 450;

    explicit OnboardingStepView(QWidget *parent = nullptr);

    // The step's main button, which takes the focus when the step appears.
    virtual QAbstractButton *mainControl() const = 0;
    // The step's place in the flow, counted from 1; the main button says it.
    void setPosition(int number, int count);
    // What the main button says to screen readers.
    QString announcement() const;

protected:
    // The step's title and text, as the main button says them.
    void setAnnouncedTexts(const QString &title, const QString &text);
    // Puts the announcement (or what a step says in its place) on the main button.
    virtual void announce();

    QVBoxLayout *column() const { return m_column; }

    // A flexible space of the column. It keeps the column's 24 points towards each
    // neighbour (Qt gives an empty layout item no spacing) and 8 of its own, so a
    // step taller than the window still breathes.
    enum class SpaceAt { start, middle, end };
    void addFlexibleSpace(SpaceAt at);

    virtual void appear() {}
    virtual void disappear() {}

    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;

private:
    QVBoxLayout *m_column;
    int m_number = 0;
    int m_count = 0;
    QString m_title;
    QString m_text;
};

// "Step 2 of 7. Your Focus, Visualized. Tamlo tracks your focus automatically. …":
// the text's line breaks read as spaces.
QString onboardingStepAnnouncement(int number, int count, const QString &title, const QString &text);

// A text of the steps: plain, one font and colour, wrapped; centred lines unless
// leading is asked for.
TextLabel *stepText(const QString &text, const QFont &font, const QColor &color, bool centred = true);

// A plain text with extra space between its lines, wrapped to its width; it breaks
// where "\n" stands. Screen readers read it as the label it is.
class SpacedTextLabel : public TextLabel
{
    Q_OBJECT
public:
    SpacedTextLabel(const QString &text, const QFont &font, const QColor &color, double lineSpacing, bool centred,
                    QWidget *parent = nullptr);

    double lineSpacing() const { return m_lineSpacing; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    // Each line's text and its top, laid out at width.
    QList<std::pair<QString, double>> lines(double width, double *height = nullptr) const;

    double m_lineSpacing;
};

// A step's text with 4 points between its lines.
SpacedTextLabel *stepSpacedText(const QString &text, const QFont &font, const QColor &color, bool centred = true);

// The small muted row of a lock and a privacy note.
QBoxLayout *privacyNote(const QString &text);

// A soft glow of color around a symbol (or any widget); blur is the glow's radius.
void addGlow(QWidget *widget, const QColor &color, double blurRadius);

} // namespace tamlo
