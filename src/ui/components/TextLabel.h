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
};

// A one-line text that is cut with "…" at its end when the label is narrower than
// the text; text() and screen readers keep the whole text.
class ElidedLabel : public TextLabel
{
    Q_OBJECT
public:
    using TextLabel::TextLabel;

    // The text as painted at the current width.
    QString shownText() const;

    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
};

// The text as captions show it: upper case with 0.5 of letter tracking.
QFont captionFont(QFont font);

} // namespace tamlo
