#pragma once

// Header-only, as ViewTest.h: it needs no view library of its own.
#include "QtText.h"

#include <QAccessible>
#include <QCoreApplication>
#include <QEvent>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QWidget>

namespace tamlo::test {

// What screen readers are told to speak while it lives: the text of each notification
// as it shows, in order (a screen reader speaks a notification when it appears; the
// screen-reader bridge hears of it with the widget's show, which this watches, as the
// offscreen platform has no bridge).
class HeardAnnouncements final : public QObject
{
public:
    HeardAnnouncements() { QCoreApplication::instance()->installEventFilter(this); }
    ~HeardAnnouncements() override { QCoreApplication::instance()->removeEventFilter(this); }
    HeardAnnouncements(const HeardAnnouncements &) = delete;
    HeardAnnouncements &operator=(const HeardAnnouncements &) = delete;

    const QStringList &texts() const { return m_texts; }
    void clear() { m_texts.clear(); }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() != QEvent::Show || !watched->isWidgetType())
            return false;
        QAccessibleInterface *face = QAccessible::queryAccessibleInterface(watched);
        if (face && face->role() == QAccessible::Notification)
            m_texts.append(face->text(QAccessible::Name));
        return false;
    }

private:
    QStringList m_texts;
};

} // namespace tamlo::test
