#pragma once

#include "core/models/ModelTaskKind.h"

#include <string>
#include <string_view>
#include <vector>

namespace quillon::core {

// The model engines the application offers per task.
struct ModelRegistry {
    struct EngineID {
        // The built-in face embedder.
        static constexpr std::string_view faceAuto = "builtin.face-auto";
        // The two cloud provider engines.
        static constexpr std::string_view cloudOpenAI = "cloud.openai";
        static constexpr std::string_view cloudOpenRouter = "cloud.openrouter";
    };

    enum class Source { builtIn };

    struct EngineDescriptor {
        std::string id;
        std::string displayName;
        Source source = Source::builtIn;
        std::string detail;
        bool operator==(const EngineDescriptor&) const = default;
    };

    // The engines offered for a task, in the order they are offered. Only the face-embedding engine is
    // registered so far; the other tasks list their engines once their dispatch exists.
    static std::vector<EngineDescriptor> engines(ModelTaskKind task);
};

} // namespace quillon::core
