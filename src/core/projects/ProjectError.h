#pragma once

#include "core/common/Error.h"

#include <string>
#include <string_view>

namespace quillon::core {

// A project that cannot be stored. File-system failures are thrown as FileError.
// Domain "QuillonCore.Project", kind: Kind.
class ProjectError : public Error {
public:
    static constexpr std::string_view kDomain = "QuillonCore.Project";

    enum class Kind {
        invalidID,    // the id cannot name a project file
        notEncodable, // a number of the record is not finite
    };

    static ProjectError invalidID(const std::string& description) {
        return ProjectError(Kind::invalidID, description);
    }
    static ProjectError notEncodable(const std::string& description) {
        return ProjectError(Kind::notEncodable, description);
    }

    Kind kind() const { return kind_; }

private:
    ProjectError(Kind kind, const std::string& description)
        : Error(kDomain, static_cast<int>(kind), description), kind_(kind) {}
    Kind kind_;
};

} // namespace quillon::core
