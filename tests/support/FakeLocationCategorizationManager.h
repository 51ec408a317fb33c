#pragma once

// Header-only; suites that include it link tamlo_location.
#include "location/LocationCategorizationManagerInterface.h"

namespace tamlo::test {

// A place pipeline whose verdict the test sets. Setters emit like the real manager,
// on every assignment.
class FakeLocationCategorizationManager final : public LocationCategorizationManagerInterface
{
public:
    using LocationCategorizationManagerInterface::LocationCategorizationManagerInterface;

    std::optional<LocationCategory> currentCategory() const override { return m_category; }
    std::optional<QString> currentPlaceName() const override { return m_placeName; }

    void resetForNewSession() override
    {
        ++resetCount;
        setCurrentCategory(std::nullopt);
        setCurrentPlaceName(std::nullopt);
    }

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

    int resetCount = 0;

private:
    std::optional<LocationCategory> m_category;
    std::optional<QString> m_placeName;
};

} // namespace tamlo::test
