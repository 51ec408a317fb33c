#pragma once

// Header-only; suites that include it link tamlo_platform.
#include "platform/StatusItem.h"

namespace tamlo::test {

// The status item as the panel would see it: what was set, how often each value
// changed, and clicks made by the test (activate()).
class FakeStatusItem final : public StatusItem
{
public:
    using StatusItem::StatusItem;

    void setIcon(const QList<StatusItemImage> &images) override
    {
        if (images != m_icon) {
            m_icon = images;
            ++iconChanges;
        }
    }
    QList<StatusItemImage> icon() const override { return m_icon; }
    void setToolTip(const QString &text) override
    {
        if (text != m_toolTip) {
            m_toolTip = text;
            ++toolTipChanges;
        }
    }
    QString toolTip() const override { return m_toolTip; }
    void setTitle(const QString &title) override
    {
        if (title != m_title) {
            m_title = title;
            ++titleChanges;
        }
    }
    QString title() const override { return m_title; }
    void show() override { m_visible = true; }
    bool isVisible() const override { return m_visible; }
    QRect geometry() const override { return placeOnScreen; }

    // A click on the item.
    void activate(Activation reason, QPoint position) { emit activated(reason, position); }

    QRect placeOnScreen; // what geometry() answers; invalid: the panel does not say
    int iconChanges = 0;
    int toolTipChanges = 0;
    int titleChanges = 0;

private:
    QList<StatusItemImage> m_icon;
    QString m_toolTip;
    QString m_title;
    bool m_visible = false;
};

} // namespace tamlo::test
