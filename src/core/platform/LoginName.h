#pragma once

#include <string>

namespace quillon::core {

// The login name of the effective user (from the password database, else $USER); empty when neither
// names one.
std::string loginName();

} // namespace quillon::core
