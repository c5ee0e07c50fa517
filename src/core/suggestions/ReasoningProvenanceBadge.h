#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace quillon::core {

// Where a clip's frames went when a model reasoned about it, read from the provider text stored with
// the reasoning, with the badge's short label and help text.
namespace ReasoningProvenanceBadge {

enum class Style { local, remoteEndpoint, cloud, surge, unrecorded };

inline constexpr std::string_view localProvider = "local";
inline constexpr std::string_view remoteEndpointProvider = "remote-endpoint";

// Exact, case-sensitive: "local" and "apple-ondevice" are local, "remote-endpoint" a remote endpoint,
// "cloud" and "apple-pcc" cloud, "surge" surge; none or any other text (the empty one too) unrecorded.
Style style(const std::optional<std::string>& provider);
std::string label(Style style);
// The help texts name the other platform's machine; views pass them through the platform words.
std::string help(Style style);

} // namespace ReasoningProvenanceBadge
} // namespace quillon::core
