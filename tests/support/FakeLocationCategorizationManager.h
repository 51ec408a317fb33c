#pragma once

// Header-only so that tests/support itself needs no model library; suites that
// include it link tamlo_location.
#include "location/LocationCategorizationManagerInterface.h"

#include <utility>

namespace tamlo::test {

// A place pipeline whose published place a test sets directly. Every setter emits its
// change signal, as the real manager does on every assignment; the session reset
// clears the place like the real one and is counted.
class FakeLocationCategorizationManager final : public LocationCategorizationManagerInterface
{
public:
    using LocationCategorizationManagerInterface::LocationCategorizationManagerInterface;

    std::optional<LocationCategory> currentCategory() const override { return m_category; }
    std::optional<QString> currentPlaceName() const override { return m_placeName; }
    std::optional<QString> displayLocation() const override
    {
        if (m_placeName && !m_placeName->isEmpty())
            return m_placeName;
        if (m_category)
            return displayName(*m_category);
        return std::nullopt;
    }

    void resetForNewSession() override
    {
        ++m_resets;
        setCurrentCategory(std::nullopt);
        setCurrentPlaceName(std::nullopt);
    }

    void forceRecategorize() override
    {
        ++m_recategorizations;
        setCurrentCategory(std::nullopt);
        setCurrentPlaceName(std::nullopt);
    }

    // Answers at once with startError (nothing: started).
    void start(QObject *, StartCompletion completion) override { completion(m_startError); }

    void setCurrentCategory(std::optional<LocationCategory> category)
    {
        m_category = category;
        emit currentCategoryChanged();
    }
    void setCurrentPlaceName(std::optional<QString> name)
    {
        m_placeName = std::move(name);
        emit currentPlaceNameChanged();
    }
    void setStartError(std::optional<StartError> error) { m_startError = std::move(error); }
    int resetCount() const { return m_resets; }
    int recategorizationCount() const { return m_recategorizations; }

private:
    std::optional<LocationCategory> m_category;
    std::optional<QString> m_placeName;
    std::optional<StartError> m_startError;
    int m_resets = 0;
    int m_recategorizations = 0;
};

} // namespace tamlo::test
