/*
 * Shows the score service's current score and loading flag in a fixed-size compact gauge. It
 * pushes both values into the gauge again whenever either one changes.
 */
#include "ui/popover/FocusScoreView.h"

#include "engine/FocusScore.h"
#include "ui/shared/CompactFocusScore.h"

#include <QVBoxLayout>

namespace tamlo {

FocusScoreView::FocusScoreView(FocusScoreService *service, QWidget *parent)
    : QWidget(parent)
    , m_service(service)
    , m_compact(new CompactFocusScore({}, false, kGaugeSize, this))
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_compact);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    if (service) {
        connect(service, &FocusScoreService::currentScoreChanged, this, &FocusScoreView::follow);
        connect(service, &FocusScoreService::isLoadingChanged, this, &FocusScoreView::follow);
    }
    // Runs once at construction so the gauge starts from the service's present values instead of
    // the empty inputs it was built with.
    follow();
}

void FocusScoreView::follow()
{
    // m_service is a QPointer, so this also covers a service destroyed after the connections were
    // made; the gauge then keeps its last inputs.
    if (!m_service)
        return;
    m_compact->setInputs(m_service->currentScore(), m_service->isLoading());
}

} // namespace tamlo

#include "moc_FocusScoreView.cpp"
