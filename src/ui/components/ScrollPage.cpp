#include "ui/components/ScrollPage.h"

#include "ui/components/Theme.h"

#include <QCoreApplication>
#include <QFocusEvent>
#include <QPointer>
#include <QVBoxLayout>

namespace tamlo {

namespace {

constexpr const char *kScrollsToFocusProperty = "tamloScrollsToFocus";

// One filter for the whole program: focus events reach no parent, and the control
// that takes the focus may be any page's.
class FocusScroller final : public QObject
{
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() != QEvent::FocusIn || !watched->isWidgetType())
            return false;
        const Qt::FocusReason reason = static_cast<QFocusEvent *>(event)->reason();
        if (reason == Qt::MouseFocusReason || reason == Qt::ActiveWindowFocusReason || reason == Qt::PopupFocusReason)
            return false;
        auto *control = static_cast<QWidget *>(watched);
        // The innermost area first: an outer one then shows the control where the inner put it.
        for (QWidget *up = control->parentWidget(); up; up = up->isWindow() ? nullptr : up->parentWidget()) {
            auto *area = qobject_cast<QScrollArea *>(up);
            if (area && area->property(kScrollsToFocusProperty).toBool())
                area->ensureWidgetVisible(control);
        }
        return false;
    }
};

} // namespace

void scrollToFocusedControls(QScrollArea *area)
{
    static QPointer<FocusScroller> scroller;
    if (!scroller) {
        scroller = new FocusScroller(QCoreApplication::instance());
        QCoreApplication::instance()->installEventFilter(scroller);
    }
    area->setProperty(kScrollsToFocusProperty, true);
}

ScrollPage::ScrollPage(int padding, int spacing, QWidget *parent)
    : QScrollArea(parent)
    , m_content(new QWidget)
    , m_column(new QVBoxLayout(m_content))
{
    setWidgetResizable(true);
    setFrameShape(QFrame::NoFrame);
    setFocusPolicy(Qt::NoFocus);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    QPalette background = palette();
    background.setColor(QPalette::Window, Theme::background());
    setPalette(background);
    setBackgroundRole(QPalette::Window);
    // The content always covers the viewport and fills itself.
    viewport()->setAutoFillBackground(false);
    m_content->setPalette(background);
    m_column->setContentsMargins(padding, padding, padding, padding);
    m_column->setSpacing(spacing);
    scrollToFocusedControls(this);
}

} // namespace tamlo

#include "moc_ScrollPage.cpp"
