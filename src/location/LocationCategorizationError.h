#pragma once

#include <QString>

#include <stdexcept>

namespace tamlo {

// Why the place pipeline could not start.
class LocationCategorizationError : public std::runtime_error
{
public:
    enum class Code {
        notAuthorized,
    };

    explicit LocationCategorizationError(Code code);

    Code code() const { return m_code; }
    // "Location permission not granted"
    QString description() const;

private:
    Code m_code;
};

} // namespace tamlo
