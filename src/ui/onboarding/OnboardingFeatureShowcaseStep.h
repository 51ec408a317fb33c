#pragma once

#include "ui/onboarding/OnboardingStepView.h"

#include <QList>
#include <QPointer>

#include <array>
#include <functional>

class QAbstractButton;

namespace tamlo {

class MockWindow;
class OnboardingButton;
class TextLabel;
class TweenValue;

// One area of the main window as the showcase presents it.
struct ShowcaseFeature
{
    QString title;
    QString subtitle;
    QString icon;
};

// Dashboard, Analytics and Insights, in that order; the index picks the mock.
const std::array<ShowcaseFeature, 3> &showcaseFeatures();

// The mock screen of a feature's index: dashboard, analytics or insights.
MockWindow *makeShowcasePreview(int featureIndex);

// Step 2: a tab per feature, the selected feature's mock screen and its line, and
// "Continue". Screen readers hear the tabs as page tabs, the shown one selected. A new selection grows its mock in from
// 95 % while the last one fades.
class OnboardingFeatureShowcaseStep : public OnboardingStepView
{
    Q_OBJECT
public:
    explicit OnboardingFeatureShowcaseStep(std::function<void()> onContinue, QWidget *parent = nullptr);
    ~OnboardingFeatureShowcaseStep() override;

    int selectedFeature() const { return m_selected; }
    void selectFeature(int index);

    const QList<QAbstractButton *> &tabs() const { return m_tabs; }
    MockWindow *preview() const;
    TextLabel *description() const { return m_description; }
    OnboardingButton *continueButton() const { return m_continue; }
    QAbstractButton *mainControl() const override;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void placePreviews();
    void finishTransition();

    int m_selected = 0;
    QList<QAbstractButton *> m_tabs;
    // The preview area keeps the layout's place; the mocks float over it in the
    // step itself, so their shadows are not cut at the area's edge.
    QWidget *m_stage;
    QPointer<MockWindow> m_preview;
    QPointer<MockWindow> m_leaving;
    TweenValue *m_transition;
    TextLabel *m_description;
    OnboardingButton *m_continue;
};

} // namespace tamlo
