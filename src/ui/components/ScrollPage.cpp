#include "ui/components/ScrollPage.h"

#include "ui/components/Theme.h"

#include <QVBoxLayout>

namespace tamlo {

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
}

} // namespace tamlo

#include "moc_ScrollPage.cpp"
