#include "core/suggestions/ReasoningProvenanceBadge.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <tuple>
#include <vector>

namespace quillon::core {
namespace {

namespace Badge = ReasoningProvenanceBadge;
using Style = Badge::Style;

TEST(ReasoningProvenanceBadge, StyleFollowsTheProviderTextExactly) {
    const std::vector<std::pair<std::optional<std::string>, Style>> cases = {
        {std::nullopt, Style::unrecorded},
        {"local", Style::local},
        {"apple-ondevice", Style::local},
        {"remote-endpoint", Style::remoteEndpoint},
        {"cloud", Style::cloud},
        {"apple-pcc", Style::cloud},
        {"surge", Style::surge},
        {"LOCAL", Style::unrecorded},
        {"", Style::unrecorded},
        {" local", Style::unrecorded},
        {"openai", Style::unrecorded},
    };
    for (const auto& [provider, style] : cases)
        EXPECT_EQ(Badge::style(provider), style) << provider.value_or("(none)");
}

TEST(ReasoningProvenanceBadge, EachStyleHasItsLabelAndHelp) {
    const std::vector<std::tuple<Style, std::string, std::string>> cases = {
        {Style::local, "local", "Reasoned by a local model \u2014 frames stayed on this Mac, or on a server inside "
                                "your own network. They never reached a cloud provider."},
        {Style::remoteEndpoint, "remote server",
         "Reasoned by the server you configured under Settings \u25B8 AI \u25B8 Server URL. That address is not this "
         "Mac and not on your local network, so this clip's frames left this machine."},
        {Style::cloud, "cloud", "Reasoned by the cloud key \u2014 frames were sent to your API provider."},
        {Style::surge, "Quillon Surge",
         "Reasoned by Quillon Surge \u2014 this batch's frames were sent to our cloud for processing, then discarded."},
        {Style::unrecorded, "provenance unrecorded",
         "This clip's reasoning predates provenance tracking, so whether its frames stayed local or left this Mac "
         "wasn't recorded. Re-reason to record it."},
    };
    for (const auto& [style, label, help] : cases) {
        EXPECT_EQ(Badge::label(style), label);
        EXPECT_EQ(Badge::help(style), help) << label;
    }
}

} // namespace
} // namespace quillon::core
