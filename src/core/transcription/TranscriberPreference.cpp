#include "core/transcription/TranscriberPreference.h"

namespace quillon::core {

std::string_view toString(TranscriberPreference preference) {
    switch (preference) {
    case TranscriberPreference::auto_:
        return "auto";
    case TranscriberPreference::appleSpeech:
        return "appleSpeech";
    case TranscriberPreference::whisperCpp:
        return "whisperCpp";
    }
    return "whisperCpp";
}

std::optional<TranscriberPreference> transcriberPreferenceFromString(std::string_view text) {
    for (auto preference : {TranscriberPreference::auto_, TranscriberPreference::appleSpeech,
                            TranscriberPreference::whisperCpp}) {
        if (toString(preference) == text) return preference;
    }
    return std::nullopt;
}

} // namespace quillon::core
