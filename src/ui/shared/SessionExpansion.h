#pragma once

#include <QObject>
#include <QUuid>

#include <optional>

namespace tamlo {

// Which card of a list of session cards is open: one optional session id that the
// list's owner keeps and every card of the list shares, so opening one card closes
// the one that was open.
class SessionExpansion : public QObject
{
    Q_OBJECT
public:
    using QObject::QObject;

    std::optional<QUuid> id() const { return m_id; }
    void setId(std::optional<QUuid> id)
    {
        if (id == m_id)
            return;
        m_id = id;
        emit changed();
    }

    bool isExpanded(const QUuid &session) const { return m_id == session; }
    // The card's header: the open card closes, any other opens (closing the open one).
    void toggle(const QUuid &session) { setId(isExpanded(session) ? std::nullopt : std::optional<QUuid>(session)); }

signals:
    void changed();

private:
    std::optional<QUuid> m_id;
};

} // namespace tamlo
