/*
 * Turns widgets that only display information into keyboard stops that screen readers can read.
 * StatusStop::attach installs an accessible factory, gives the widget strong focus, and filters
 * its focus and resize events. A child ring widget sized to the widget is shown only while the
 * focus arrived by keyboard and is still there. LiveSessionStop marks its widget as a live session
 * before attaching a StatusStop, so the factory returns LiveSessionAccessible, whose description
 * is built from the current facts each time it is read. Its update keeps the name at the level,
 * announces a level change to a focused reader, and sends DescriptionChanged only when the
 * minute-level text changes or the focus arrives.
 */
#include "ui/components/StatusStop.h"

#include "ui/components/AccessibleState.h"
#include "ui/components/Announcement.h"

#include "ui/components/FocusRing.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QEvent>
#include <QFocusEvent>
#include <QPainter>
#include <QWidget>

namespace tamlo {

namespace {

// Dynamic properties on the widget that tell the factory which accessible interface to build; the
// factory reads nothing else.
constexpr const char *kStatusStopProperty = "tamloStatusStop";
constexpr const char *kLiveSessionProperty = "tamloLiveSession";

// The LiveSessionStop is a QObject child of its widget, so the widget's direct children are
// searched; the first one found is used.
LiveSessionStop *liveSessionStopOf(const QWidget *widget)
{
    return widget->findChild<LiveSessionStop *>(QString(), Qt::FindDirectChildrenOnly);
}

// A live card as screen readers see it: a plain panel (a screen reader reads a
// label's name alone, a panel's name and description), its description made when
// they read it.
class LiveSessionAccessible final : public QAccessibleWidget
{
public:
    explicit LiveSessionAccessible(QWidget *widget)
        : QAccessibleWidget(widget, QAccessible::Client)
    {}

    QString text(QAccessible::Text kind) const override
    {
        // Only the description is computed on demand; the name and every other text come from the
        // widget as usual.
        if (kind == QAccessible::Description) {
            if (const LiveSessionStop *live = liveSessionStopOf(widget()))
                return live->description();
        }
        return QAccessibleWidget::text(kind);
    }
};

QAccessibleInterface *statusStopAccessible(const QString &, QObject *object)
{
    auto *widget = qobject_cast<QWidget *>(object);
    if (!widget)
        return nullptr;
    // The live-session property is checked first because a live widget also has the status-stop
    // property set to true by attach.
    if (widget->property(kLiveSessionProperty).toBool())
        return new LiveSessionAccessible(widget);
    // With readAsText false the property is false, so the factory returns nullptr and the widget
    // keeps the accessible interface Qt would otherwise give it.
    if (widget->property(kStatusStopProperty).toBool())
        return new QAccessibleWidget(widget, QAccessible::StaticText);
    return nullptr;
}

} // namespace

// The ring over the widget: mouse events go through it, screen readers skip it.
class StatusStopRing final : public QWidget
{
public:
    StatusStopRing(QWidget *parent, double cornerRadius)
        : QWidget(parent)
        , m_cornerRadius(cornerRadius)
    {
        // The ring covers the whole widget, so it must let clicks through and never take the focus
        // itself.
        setAttribute(Qt::WA_TransparentForMouseEvents);
        setFocusPolicy(Qt::NoFocus);
        hide();
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        QPainterPath ring;
        ring.addRoundedRect(QRectF(rect()).adjusted(1, 1, -1, -1), m_cornerRadius, m_cornerRadius);
        paintFocusRing(painter, ring);
    }

private:
    double m_cornerRadius;
};

StatusStop *StatusStop::attach(QWidget *widget, double cornerRadius, bool readAsText)
{
    installAccessibleFactory<statusStopAccessible>();
    // The stop is parented to the widget, so it is destroyed with it; it is never returned to the
    // caller for deletion.
    return new StatusStop(widget, cornerRadius, readAsText);
}

StatusStop::StatusStop(QWidget *widget, double cornerRadius, bool readAsText)
    : QObject(widget)
    , m_widget(widget)
    , m_ring(new StatusStopRing(widget, cornerRadius))
{
    widget->setProperty(kStatusStopProperty, readAsText);
    // StrongFocus lets both Tab and a click put the focus on a widget that would otherwise take
    // none.
    widget->setFocusPolicy(Qt::StrongFocus);
    widget->installEventFilter(this);
    m_ring->setGeometry(widget->rect());
}

bool StatusStop::showsRing() const
{
    // m_keyboardFocus can stay true after the focus leaves for another window or a menu, so
    // hasFocus hides the ring meanwhile and it shows again when the focus comes back.
    return m_keyboardFocus && m_widget->hasFocus();
}

bool StatusStop::eventFilter(QObject *watched, QEvent *event)
{
    if (watched != m_widget)
        return false;
    switch (event->type()) {
    case QEvent::FocusIn:
        m_keyboardFocus = showsFocusRing(static_cast<QFocusEvent *>(event)->reason(), m_keyboardFocus);
        // Emitted on every FocusIn, whether from the keyboard or the mouse.
        emit focused();
        break;
    case QEvent::FocusOut: {
        // Leaving for another window or a menu keeps the ring for the way back.
        if (!keepsFocusRing(m_widget, static_cast<QFocusEvent *>(event)->reason()))
            m_keyboardFocus = false;
        break;
    }
    case QEvent::Resize:
        m_ring->setGeometry(m_widget->rect());
        break;
    default:
        // Other events leave the ring as it is and skip the raise below.
        return false;
    }
    m_ring->setVisible(showsRing());
    // raise keeps the ring above any children of the widget created after it.
    if (m_ring->isVisible())
        m_ring->raise();
    // The filter never consumes an event, so the widget still handles its focus and resize events.
    return false;
}

// ---------------------------------------------------------------------------------

LiveSessionStop::LiveSessionStop(QWidget *widget, double cornerRadius)
    : QObject(widget)
    , m_widget(widget)
{
    // Set before the stop is made: screen readers' view of the widget is made once.
    widget->setProperty(kLiveSessionProperty, true);
    // attach uses the default readAsText of true; the factory still picks the live interface
    // because of the property set just above.
    m_stop = StatusStop::attach(widget, cornerRadius);
    // Arriving focus forces a DescriptionChanged event even when the minute text has not changed.
    connect(m_stop, &StatusStop::focused, this, [this] { update(true); });
    // The accessible name is still empty here, so the first level is set without an announcement.
    update(false);
}

void LiveSessionStop::setFacts(const LiveSessionFacts &facts)
{
    m_facts = facts;
    update(false);
}

QString LiveSessionStop::description() const
{
    // Uses the stored facts as given, including the seconds, unlike the minute-level copy in
    // update.
    return liveCardDescription(m_facts);
}

void LiveSessionStop::update(bool focusArrived)
{
    const QString name = liveCardName(m_facts.level);
    // A previous name is required, so only a change from one level to another counts; setting the
    // first name does not.
    const bool newLevel = !m_widget->accessibleName().isEmpty() && m_widget->accessibleName() != name;
    setAccessibleNameIfChanged(m_widget, name);
    // A new level is said to the person on the card (a change of name is not spoken).
    if (newLevel && m_widget->hasFocus() && m_widget->isActiveWindow())
        announceToScreenReaders(m_widget, name);
    // With seconds hidden, a session ticking from 50 min 20 s to 50 min 21 s gives the same text
    // and no event; reaching 51 minutes changes the text and sends one.
    LiveSessionFacts minutes = m_facts;
    minutes.secondsShown = false;
    const QString minuteText = liveCardDescription(minutes);
    if (!focusArrived && minuteText == m_minuteText)
        return;
    m_minuteText = minuteText;
    // The event carries no text: a screen reader that reacts fetches the full description through
    // LiveSessionAccessible::text.
    QAccessibleEvent changed(m_widget, QAccessible::DescriptionChanged);
    QAccessible::updateAccessibility(&changed);
}

} // namespace tamlo

#include "moc_StatusStop.cpp"
