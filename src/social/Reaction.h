#pragma once

#include <QDateTime>
#include <QJsonObject>
#include <QString>
#include <QUuid>

namespace tamlo {

// A row of "reactions": one reaction someone gave on a feed event. The kind stays
// text here; readers skip texts that are no ReactionType.
struct Reaction
{
    QUuid id;
    QUuid userId;
    QUuid feedItemId;
    QString reactionType;
    QDateTime createdAt;

    // Every key required; throws json::DecodeError.
    static Reaction fromJson(const QJsonObject &object);

    friend bool operator==(const Reaction &, const Reaction &) = default;
};

// The reply of "toggle_reaction"; decoded to check the reply, otherwise unread.
struct ToggleReactionResponse
{
    QString action;
    QString reactionType;

    // "action" and "reaction_type" required; throws json::DecodeError.
    static ToggleReactionResponse fromJson(const QJsonObject &object);
};

} // namespace tamlo
