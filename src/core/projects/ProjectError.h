#pragma once

#include <stdexcept>
#include <string>

namespace quillon::core {

// A project that cannot be stored. File-system failures are thrown as FileError.
class ProjectError : public std::runtime_error {
public:
    enum class Kind {
        invalidID,    // the id cannot name a project file
        notEncodable, // a number of the record is not finite
    };
    ProjectError(Kind kind, const std::string& description) : std::runtime_error(description), kind_(kind) {}
    Kind kind() const { return kind_; }

private:
    Kind kind_;
};

} // namespace quillon::core
