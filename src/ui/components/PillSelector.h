#pragma once

#include <QList>
#include <QRectF>
#include <QString>
#include <QVariant>
#include <QWidget>

#include <optional>

class QAbstractButton;

namespace tamlo {

class TweenValue;

// Values of one picker share one type; values of different types never match
// (the text "7" is not the number 7).
bool samePillValue(const QVariant &a, const QVariant &b);

// One choice of a pill picker. Options are equal when their values are.
struct PillOption
{
    QVariant value;
    QString label;
    std::optional<QString> icon;
    // What screen readers say for the pill ("7 days" for "7d"); the label when none.
    std::optional<QString> spokenLabel;

    friend bool operator==(const PillOption &a, const PillOption &b) { return samePillValue(a.value, b.value); }
};

// The pill that shows a value as selected; nothing when no option carries it.
std::optional<qsizetype> selectedPillIndex(const QList<PillOption> &options, const QVariant &selection);

// Where each pill sits inside the picker, and the picker's size.
struct PillGeometry
{
    QList<QRectF> pills;
    QSizeF size;
};
PillGeometry pillGeometry(const QList<PillOption> &options);

// A segmented picker of pills on a dark track. The selection belongs to the caller:
// a click reports the clicked value through selectionChanged (also when it is the
// selected one) and moves the highlight there; setSelection follows the caller. Each
// pill is a button to the keyboard (Tab, Space, Enter) and a page tab named by its
// label to screen readers.
class PillSelector : public QWidget
{
    Q_OBJECT
public:
    explicit PillSelector(QList<PillOption> options = {}, QVariant selection = {}, QWidget *parent = nullptr);

    const QList<PillOption> &options() const { return m_options; }
    void setOptions(QList<PillOption> options);

    QVariant selection() const { return m_selection; }
    void setSelection(const QVariant &selection);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

    // The pill under a point of the widget, for clicks.
    std::optional<qsizetype> pillAt(const QPointF &point) const;
    // The pills' buttons, in option order.
    const QList<QAbstractButton *> &pillButtons() const { return m_buttons; }

signals:
    void selectionChanged(const QVariant &value);

protected:
    void paintEvent(QPaintEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    void select(const QVariant &value, bool animated);
    void choose(qsizetype index);
    void checkSelectedButton();
    QRectF highlightRect() const;

    QList<PillOption> m_options;
    QVariant m_selection;
    PillGeometry m_geometry;
    // The highlight slides from one pill to the next: 0 shows it at m_from, 1 at m_to.
    TweenValue *m_slide;
    std::optional<qsizetype> m_from;
    std::optional<qsizetype> m_to;
    QList<QAbstractButton *> m_buttons;
};

} // namespace tamlo
