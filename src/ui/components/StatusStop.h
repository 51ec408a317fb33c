#pragma once

#include "ui/components/SpokenText.h"

#include <QObject>

class QWidget;

namespace tamlo {

class StatusStopRing;

// Makes a widget that only shows something (the live level, a gauge, a chart) a
// keyboard stop a screen reader reads: it takes the focus with Tab, is read as text
// by its accessible name and description, and shows the focus ring while the keyboard
// put the focus there. The ring is drawn over the widget by a child of its own, so
// the widget's painting stays as it is.
class StatusStop final : public QObject
{
    Q_OBJECT
public:
    // Attached to widget and owned by it. readAsText: a screen reader reads it as
    // text (false: it keeps its own role, a scroll area's).
    static StatusStop *attach(QWidget *widget, double cornerRadius = 12, bool readAsText = true);

    bool showsRing() const;

signals:
    // The focus arrived: the place to make the texts exact.
    void focused();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    StatusStop(QWidget *widget, double cornerRadius, bool readAsText);

    QWidget *m_widget;
    StatusStopRing *m_ring;
    bool m_keyboardFocus = false;
};

// A live session card as a keyboard stop, read as a panel: its name says the level
// ("Focus level: Deep focus"), and a new level is announced to the person on the card;
// its description says the session in words, to the second, made when a screen reader
// reads it. Screen readers are told of a new description only when its minutes change
// and when the focus arrives (so that one that kept the last one reads it again): no
// event a second.
class LiveSessionStop final : public QObject
{
    Q_OBJECT
public:
    // Attached to widget and owned by it.
    explicit LiveSessionStop(QWidget *widget, double cornerRadius = 12);

    const LiveSessionFacts &facts() const { return m_facts; }
    void setFacts(const LiveSessionFacts &facts);
    StatusStop *stop() const { return m_stop; }
    // What a screen reader reads now.
    QString description() const;

private:
    void update(bool focusArrived);

    QWidget *m_widget;
    StatusStop *m_stop = nullptr;
    LiveSessionFacts m_facts;
    QString m_minuteText;
};

} // namespace tamlo
