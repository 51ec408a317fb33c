#include "ui/components/Announcement.h"

#include "ui/components/AccessibleState.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QEvent>
#include <QVariant>
#include <QWidget>

#include <algorithm>

namespace tamlo {

namespace {

constexpr const char *kAnnouncementName = "tamloAnnouncement";

QAccessibleInterface *announcementAccessible(const QString &, QObject *object)
{
    auto *widget = qobject_cast<QWidget *>(object);
    if (widget && widget->objectName() == QLatin1StringView(kAnnouncementName))
        return new QAccessibleWidget(widget, QAccessible::Notification);
    return nullptr;
}

constexpr const char *kAnnouncementSequence = "tamloAnnouncementSequence";

// The window's notifications, oldest first.
QList<QWidget *> announcementsOf(const QWidget *window)
{
    QList<QWidget *> notes =
        window ? window->findChildren<QWidget *>(QLatin1StringView(kAnnouncementName), Qt::FindDirectChildrenOnly)
               : QList<QWidget *>();
    std::sort(notes.begin(), notes.end(), [](const QWidget *a, const QWidget *b) {
        return a->property(kAnnouncementSequence).toLongLong() < b->property(kAnnouncementSequence).toLongLong();
    });
    return notes;
}

// A screen reader reads a notification's text when it comes to the event, which may
// be after the next announcement: each of the last few has a notification of its own.
constexpr qsizetype kAnnouncementsKept = 4;

constexpr const char *kAnnouncementsEndName = "tamloAnnouncementsEnd";

// Hides a window's notifications when the window hides: a child left merely unhidden
// shows again with its window, and a notification that shows is spoken again.
class AnnouncementsEnd final : public QObject
{
public:
    explicit AnnouncementsEnd(QWidget *window)
        : QObject(window)
    {
        setObjectName(QLatin1StringView(kAnnouncementsEndName));
        window->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Hide && watched == parent()) {
            for (QWidget *note : announcementsOf(static_cast<QWidget *>(watched)))
                note->hide();
        }
        return false;
    }
};

} // namespace

void announceToScreenReaders(QWidget *context, const QString &text)
{
    QWidget *window = context ? context->window() : nullptr;
    if (!window || !window->isVisible() || text.isEmpty())
        return;
    const QList<QWidget *> notes = announcementsOf(window);
    QWidget *note = nullptr;
    if (notes.size() < kAnnouncementsKept) {
        installAccessibleFactory<announcementAccessible>();
        if (!window->findChild<QObject *>(QLatin1StringView(kAnnouncementsEndName), Qt::FindDirectChildrenOnly))
            new AnnouncementsEnd(window);
        // A point of the window that paints nothing and takes no clicks and no focus.
        note = new QWidget;
        note->setObjectName(QLatin1StringView(kAnnouncementName));
        note->setAttribute(Qt::WA_TransparentForMouseEvents);
        note->setFocusPolicy(Qt::NoFocus);
        note->setParent(window);
        note->setGeometry(0, 0, 1, 1);
    } else {
        note = notes.first();
        note->hide();
    }
    static qint64 sequence = 0;
    note->setProperty(kAnnouncementSequence, ++sequence);
    // A notification is spoken as it appears.
    note->setAccessibleName(text);
    note->show();
}

std::optional<QString> lastAnnouncement(const QWidget *window)
{
    const QList<QWidget *> notes = announcementsOf(window);
    if (notes.isEmpty() || !notes.last()->isVisible())
        return std::nullopt;
    return notes.last()->accessibleName();
}

} // namespace tamlo
