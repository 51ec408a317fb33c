#pragma once

#include <QColor>
#include <QFont>
#include <QLabel>

namespace tamlo {

// A text of the views: plain text only (data is never parsed as markup), one font,
// one colour. Pad it with layouts: a label is a frame, and the style resets a
// frame's contents margins when it polishes it.
class TextLabel : public QLabel
{
    Q_OBJECT
public:
    explicit TextLabel(const QString &text = {}, const QFont &font = QFont(), const QColor &color = QColor(),
                       QWidget *parent = nullptr);

    void setColor(const QColor &color);
    QColor color() const;

    // Wrapped over several lines, each centred.
    void setWrappedCentered();

    // One line that ends in an ellipsis where the width runs out, so long names
    // never push their neighbours away. The text stays whole for screen readers.
    void setElided(bool elided = true);
    bool isElided() const { return m_elided; }
    // The text as drawn at the current width.
    QString shownText() const;

    // A figure that changes every second (a running clock, a countdown): a screen
    // reader reads its text whenever it looks at it, but is not sent an event for
    // each change, which would flood it. purpose is its description ("Elapsed time").
    void setTicking(const QString &purpose);
    bool isTicking() const { return m_ticking; }

    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    bool m_elided = false;
    bool m_ticking = false;
};

// The text as captions show it: upper case with 0.5 of letter tracking.
QFont captionFont(QFont font);

} // namespace tamlo
