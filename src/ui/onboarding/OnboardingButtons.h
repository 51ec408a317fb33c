#pragma once

#include "ui/components/PlainButton.h"

#include <QString>

#include <functional>
#include <optional>

namespace tamlo {

class ActivitySpinner;

// The primary button of the onboarding steps: an optional symbol (or, while
// loading, a small white spinner) and the title, white on an accent rounded
// rectangle, 44 high and 280 wide where the step has the room. It never disables
// itself: while loading it still calls its action.
class OnboardingButton : public PlainButton
{
    Q_OBJECT
public:
    static constexpr int kWidth = 280;
    static constexpr int kHeight = 44;

    OnboardingButton(const QString &title, std::optional<QString> icon, bool isLoading, std::function<void()> action,
                     QWidget *parent = nullptr);

    QString title() const { return text(); }
    std::optional<QString> icon() const { return m_icon; }
    bool isLoading() const { return m_isLoading; }

    // Shows another title, symbol, loading state and action in place.
    void configure(const QString &title, std::optional<QString> icon, bool isLoading, std::function<void()> action);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    double contentWidth() const;
    void placeSpinner();

    std::optional<QString> m_icon;
    bool m_isLoading = false;
    std::function<void()> m_action;
    ActivitySpinner *m_spinner;
};

// The secondary "Skip" of the steps: the word in 12-point muted text.
class OnboardingSkipButton : public PlainButton
{
    Q_OBJECT
public:
    explicit OnboardingSkipButton(std::function<void()> action, QWidget *parent = nullptr);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent *event) override;
};

} // namespace tamlo
