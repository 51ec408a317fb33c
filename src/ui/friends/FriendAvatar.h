#pragma once

#include "ui/friends/FriendsPageRules.h"

#include <QWidget>

#include <optional>

namespace tamlo {

// A person's round avatar: their initials on a soft accent disc and, for friends, the
// live status dot at the lower right, ringed in the card's colour. Screen readers
// read the name and the status in words.
class FriendAvatar : public QWidget
{
    Q_OBJECT
public:
    static constexpr int kSide = 36;
    static constexpr int kDotSide = 10;

    explicit FriendAvatar(QWidget *parent = nullptr);

    // The name read out, the letters drawn and the dot (none: no dot).
    void setPerson(const QString &name, const QString &initials, std::optional<friends::LiveStatusDot> dot);

    QString initials() const { return m_initials; }
    std::optional<friends::LiveStatusDot> dot() const { return m_dot; }

    QSize sizeHint() const override { return {kSide, kSide}; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QString m_initials;
    std::optional<friends::LiveStatusDot> m_dot;
};

// The colour of a status dot.
const QColor &liveStatusColor(friends::LiveStatusDot dot);

} // namespace tamlo
