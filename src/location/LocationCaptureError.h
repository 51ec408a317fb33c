#pragma once

#include <QString>

#include <stdexcept>

namespace tamlo {

// Why location capture could not start.
class LocationCaptureError : public std::runtime_error
{
public:
    enum class Code {
        notAuthorized,
    };

    explicit LocationCaptureError(Code code);

    Code code() const { return m_code; }
    // "Location permission not granted"
    QString description() const;

    static QString description(Code code);

private:
    Code m_code;
};

} // namespace tamlo
