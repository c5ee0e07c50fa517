#include "core/suggestions/LocalReasonerPolicy.h"

namespace quillon::core {

std::string_view toString(LocalReasonerPolicy::CloudReasonerProviderChoice choice) {
    return choice == LocalReasonerPolicy::CloudReasonerProviderChoice::openRouter ? "openrouter" : "openai";
}

LocalReasonerPolicy::CloudReasonerProviderChoice cloudReasonerProviderFromPersisted(std::string_view text) {
    return text == "openrouter" ? LocalReasonerPolicy::CloudReasonerProviderChoice::openRouter
                                : LocalReasonerPolicy::CloudReasonerProviderChoice::openAI;
}

} // namespace quillon::core
