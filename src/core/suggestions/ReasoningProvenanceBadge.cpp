#include "core/suggestions/ReasoningProvenanceBadge.h"

namespace quillon::core::ReasoningProvenanceBadge {

Style style(const std::optional<std::string>& provider) {
    if (!provider) return Style::unrecorded;
    if (*provider == localProvider || *provider == "apple-ondevice") return Style::local;
    if (*provider == remoteEndpointProvider) return Style::remoteEndpoint;
    if (*provider == "cloud" || *provider == "apple-pcc") return Style::cloud;
    if (*provider == "surge") return Style::surge;
    return Style::unrecorded;
}

std::string label(Style style) {
    switch (style) {
    case Style::local: return "local";
    case Style::remoteEndpoint: return "remote server";
    case Style::cloud: return "cloud";
    case Style::surge: return "Quillon Surge";
    case Style::unrecorded: break;
    }
    return "provenance unrecorded";
}

std::string help(Style style) {
    switch (style) {
    case Style::local:
        return "Reasoned by a local model \u2014 frames stayed on this Mac, or on a server inside your own network. "
               "They never reached a cloud provider.";
    case Style::remoteEndpoint:
        return "Reasoned by the server you configured under Settings \u25B8 AI \u25B8 Server URL. That address is not "
               "this Mac and not on your local network, so this clip's frames left this machine.";
    case Style::cloud: return "Reasoned by the cloud key \u2014 frames were sent to your API provider.";
    case Style::surge:
        return "Reasoned by Quillon Surge \u2014 this batch's frames were sent to our cloud for processing, then "
               "discarded.";
    case Style::unrecorded: break;
    }
    return "This clip's reasoning predates provenance tracking, so whether its frames stayed local or left this "
           "Mac wasn't recorded. Re-reason to record it.";
}

} // namespace quillon::core::ReasoningProvenanceBadge
