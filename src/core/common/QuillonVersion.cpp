#include "core/common/QuillonVersion.h"

#include "core/common/BuildInfo.h"

#include <string_view>

namespace quillon::core {

namespace {

std::optional<std::string> recorded(std::string_view value) {
    if (value.empty()) return std::nullopt;
    return std::string(value);
}

} // namespace

QuillonVersion::Info QuillonVersion::buildInfo() {
    return Info{recorded(QUILLON_BUILD_MARKETING_VERSION), recorded(QUILLON_BUILD_NUMBER),
                recorded(QUILLON_BUILD_GIT_SHA)};
}

std::string QuillonVersion::marketing(const Info& info) {
    return info.marketing.value_or("0.9.0");
}

std::string QuillonVersion::build(const Info& info) {
    return info.build.value_or("0");
}

std::string QuillonVersion::gitSHA(const Info& info) {
    return info.gitSHA.value_or("unknown");
}

std::string QuillonVersion::string(const Info& info) {
    return marketing(info) + " (" + build(info) + ")";
}

} // namespace quillon::core
