/*
 * Shows or hides an update banner by following the source's two flags. follow() compares the
 * wanted state with m_shown, asks the source for a banner on the way in, and sends the reveal
 * spring toward 1 or 0. Each step of the spring calls place(), which makes the slot's fixed height
 * the banner's full height times the reveal and slides the banner up by the part still hidden.
 * Once the reveal lands on 0 after a hide, the banner is deleted, so the source makes a new one
 * the next time.
 */
#include "ui/components/UpdateBannerSlot.h"

#include "ui/components/Motion.h"

#include <QGraphicsOpacityEffect>
#include <QResizeEvent>

#include <algorithm>
#include <cmath>

namespace tamlo {

namespace {

constexpr Spring kBannerSpring{0.4, 0.8};

} // namespace

UpdateBannerSource::~UpdateBannerSource() = default;

bool isUpdateBannerVisible(bool hasAvailableUpdate, bool bannerDismissedThisSession)
{
    return hasAvailableUpdate && !bannerDismissedThisSession;
}

UpdateBannerSlot::UpdateBannerSlot(UpdateBannerSource *source, QMargins padding, QWidget *parent)
    : QWidget(parent)
    , m_source(source)
    , m_padding(padding)
    , m_reveal(new SpringValue(0, this))
{
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    // The banner is deleted here and not in follow(), so it stays drawn while it slides out. The
    // m_shown check keeps a banner that was called back in during its exit.
    connect(m_reveal, &SpringValue::valueChanged, this, [this] {
        // Gone once it has moved out completely.
        if (!m_shown && arrived() && m_banner) {
            m_banner->hide();
            m_banner->deleteLater();
            m_banner = nullptr;
            // The opacity effect is parented to the banner and goes with it.
            m_fade = nullptr;
        }
        place();
    });
    if (m_source) {
        connect(m_source, &UpdateBannerSource::hasAvailableUpdateChanged, this, &UpdateBannerSlot::follow);
        connect(m_source, &UpdateBannerSource::bannerDismissedThisSessionChanged, this, &UpdateBannerSlot::follow);
    }
    follow();
}

UpdateBannerSlot::~UpdateBannerSlot() = default;

void UpdateBannerSlot::follow()
{
    const bool visible =
        m_source && isUpdateBannerVisible(m_source->hasAvailableUpdate(), m_source->bannerDismissedThisSession());
    // Repeated signals that do not change the outcome restart nothing.
    if (visible == m_shown)
        return;
    m_shown = visible;
    if (visible && !m_banner) {
        // A source may return null. The slot then animates toward a full height of 0.
        m_banner = m_source->makeBanner(this);
        if (m_banner)
            m_banner->show();
    }
    m_reveal->animateTo(visible ? 1 : 0, kBannerSpring);
    place();
}

bool UpdateBannerSlot::arrived() const
{
    // The spring's last step lands exactly on its target.
    return m_reveal->value() == m_reveal->target();
}

int UpdateBannerSlot::fullHeight() const
{
    if (!m_banner)
        return 0;
    // Example: a width of 400 with 16 of padding on the left and right gives the banner 368 to
    // wrap in.
    const int width = std::max(0, this->width() - m_padding.left() - m_padding.right());
    const int bannerHeight =
        m_banner->hasHeightForWidth() ? m_banner->heightForWidth(width) : m_banner->sizeHint().height();
    return bannerHeight + m_padding.top() + m_padding.bottom();
}

void UpdateBannerSlot::place()
{
    // The clamp keeps a spring that overshoots from growing the slot past its full height or
    // giving it a negative height.
    const double reveal = std::clamp(m_reveal->value(), 0.0, 1.0);
    const int full = fullHeight();
    // Example: a full height of 60 at reveal 0.5 gives a slot 30 high.
    setFixedHeight(int(std::lround(full * reveal)));
    if (!m_banner)
        return;
    const int bannerHeight = full - m_padding.top() - m_padding.bottom();
    // Slides down from above the slot's top edge.
    const int y = m_padding.top() - int(std::lround((1 - reveal) * full));
    m_banner->setGeometry(m_padding.left(), y, width() - m_padding.left() - m_padding.right(), bannerHeight);
    // Faded only while it moves: an effect costs a redraw of its own on every frame.
    const bool fading = !arrived() || reveal < 1;
    if (fading && !m_fade) {
        m_fade = new QGraphicsOpacityEffect(m_banner);
        m_banner->setGraphicsEffect(m_fade);
    } else if (!fading && m_fade) {
        m_banner->setGraphicsEffect(nullptr);
        m_fade = nullptr;
    }
    if (m_fade)
        m_fade->setOpacity(reveal);
}

QSize UpdateBannerSlot::sizeHint() const
{
    // The hint reports the current animated height so that the layout follows the slot. The width
    // is left to the layout.
    return {0, height()};
}

QSize UpdateBannerSlot::minimumSizeHint() const
{
    return {0, height()};
}

void UpdateBannerSlot::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    // The banner's height may follow the width.
    if (event->oldSize().width() != width())
        place();
}

} // namespace tamlo

#include "moc_UpdateBannerSlot.cpp"
