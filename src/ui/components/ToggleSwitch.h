#pragma once

#include <QAbstractButton>
#include <QColor>
#include <QFont>

namespace tamlo {

// A labelled on/off switch (label, then the track) whose value belongs to its
// owner: a click, Space, Enter or Return asks for the other value through
// toggleRequested and changes nothing itself; setOn shows what the owner holds.
// So a switch never shows a value its owner did not take. Screen readers read it
// as a check box named by its label, and are told when it turns on or off.
class ToggleSwitch : public QAbstractButton
{
    Q_OBJECT
public:
    explicit ToggleSwitch(const QString &label, QWidget *parent = nullptr);

    void setOn(bool on);
    bool isOn() const { return isChecked(); }

    void setTint(const QColor &tint);
    void setLabelFont(const QFont &font);
    void setLabelColor(const QColor &color);

    // The track's size (the mini control size).
    static constexpr double kTrackWidth = 26;
    static constexpr double kTrackHeight = 15;
    static constexpr double kLabelSpacing = 8;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

signals:
    void toggleRequested(bool on);

protected:
    void nextCheckState() override;
    void paintEvent(QPaintEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void focusInEvent(QFocusEvent *event) override;

private:
    QColor m_tint;
    QFont m_labelFont;
    QColor m_labelColor;
    bool m_focusRing = false;
    bool m_showingOwnersValue = false;
};

} // namespace tamlo
