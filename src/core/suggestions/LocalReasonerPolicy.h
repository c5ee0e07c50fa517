#pragma once

#include <string_view>

namespace quillon::core {

// Where clip reasoning runs. For now only the choice of cloud provider, which the library model keeps
// as a preference.
struct LocalReasonerPolicy {
    enum class CloudReasonerProviderChoice { openAI, openRouter };
};

// The stored form: "openai" or "openrouter".
std::string_view toString(LocalReasonerPolicy::CloudReasonerProviderChoice choice);
// "openrouter" is `openRouter`; any other text is `openAI`.
LocalReasonerPolicy::CloudReasonerProviderChoice cloudReasonerProviderFromPersisted(std::string_view text);

} // namespace quillon::core
