#pragma once

#include <QList>
#include <QObject>

#include <optional>

namespace tamlo {

class TweenValue;

// The opacities of a chart's marks while one of them is highlighted: every mark is
// opaque while nothing is, the others fade to 0.3. A change of highlight fades over
// 0.15 s with an ease-out curve.
class HighlightFade : public QObject
{
    Q_OBJECT
public:
    static constexpr double kDimmed = 0.3;

    explicit HighlightFade(QObject *parent = nullptr);

    // The mark at index is highlighted (none: every mark is); count marks in all.
    // A new set of marks (count changed) starts at its targets.
    void setHighlighted(std::optional<qsizetype> index, qsizetype count);
    double opacity(qsizetype index) const;

signals:
    void changed();

private:
    QList<double> m_from;
    QList<double> m_to;
    TweenValue *m_progress;
};

} // namespace tamlo
