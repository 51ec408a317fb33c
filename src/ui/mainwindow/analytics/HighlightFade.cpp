/*
 * Keeps one opacity per chart mark and fades between two lists of them. setHighlighted stores the
 * marks' current opacities as the start and the new targets as the end, resets the shared progress
 * tween to 0 and animates it to 1. opacity interpolates each mark by that progress. changed fires
 * on every tween step and on each new highlight, so the owner can repaint.
 */
#include "ui/mainwindow/analytics/HighlightFade.h"

#include "ui/components/Motion.h"

#include <QWidget>

namespace tamlo {

HighlightFade::HighlightFade(QObject *parent)
    : QObject(parent)
    , m_progress(new TweenValue(1, this))
{
    // The chart it dims moves only on screen.
    m_progress->setView(qobject_cast<QWidget *>(parent));
    connect(m_progress, &TweenValue::valueChanged, this, &HighlightFade::changed);
}

void HighlightFade::setHighlighted(std::optional<qsizetype> index, qsizetype count)
{
    QList<double> targets(count, 1.0);
    if (index) {
        for (qsizetype i = 0; i < count; ++i)
            targets[i] = i == *index ? 1.0 : kDimmed;
    }
    if (targets == m_to)
        return;
    if (count != m_to.size()) {
        m_from = m_to = targets;
        m_progress->setValue(1);
        emit changed();
        return;
    }
    // Read before m_from and m_to are replaced, so a fade interrupted midway starts from where the
    // marks are now rather than from the old start.
    QList<double> current(count);
    for (qsizetype i = 0; i < count; ++i)
        current[i] = opacity(i);
    m_from = current;
    m_to = targets;
    m_progress->setValue(0);
    m_progress->animateTo(1, Motion::quickMs, Motion::easeOut());
    emit changed();
}

double HighlightFade::opacity(qsizetype index) const
{
    if (index < 0 || index >= m_to.size())
        return 1;
    const double t = m_progress->value();
    return m_from[index] + (m_to[index] - m_from[index]) * t;
}

} // namespace tamlo

#include "moc_HighlightFade.cpp"
