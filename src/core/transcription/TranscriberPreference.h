#pragma once

#include <optional>
#include <string_view>

namespace quillon::core {

// Which speech engine transcribes clips, stored by case name ("auto", "appleSpeech", "whisperCpp").
enum class TranscriberPreference { auto_, appleSpeech, whisperCpp };

std::string_view toString(TranscriberPreference preference);
std::optional<TranscriberPreference> transcriberPreferenceFromString(std::string_view text);

} // namespace quillon::core
