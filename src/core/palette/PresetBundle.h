#pragma once

#include "core/palette/PresetAction.h"

#include <nlohmann/json_fwd.hpp>

#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

namespace quillon::core {

// The older form of a logging palette: named keyboard shortcuts that stamp tags, a rating and a colour.
// Bundle files (".quillbundle") are read, never written by the application.
struct PresetBundle {
    std::string name;
    std::int64_t version = 1;
    std::optional<std::string> description;
    std::map<std::string, PresetAction> shortcuts; // shortcut key text ("1") -> action
    bool isBuiltin = false;

    PresetBundle() = default;
    PresetBundle(std::string name, std::int64_t version, std::optional<std::string> description,
                 bool isBuiltin, std::map<std::string, PresetAction> shortcuts)
        : name(std::move(name)), version(version), description(std::move(description)),
          shortcuts(std::move(shortcuts)), isBuiltin(isBuiltin) {}

    // The action under exactly this key text.
    std::optional<PresetAction> action(std::string_view shortcut) const;

    // Reads a bundle file. Throws FileError, or ProfileDocumentError naming the file and the fault.
    static PresetBundle read(const std::filesystem::path& file);
    static PresetBundle fromDocument(std::string_view bytes);
    // Pretty-printed, keys sorted.
    std::string documentBytes() const;
    // Writes atomically. Throws FileError.
    void write(const std::filesystem::path& file) const;

    bool operator==(const PresetBundle&) const = default;
};

void to_json(nlohmann::json& j, const PresetBundle& bundle);
void from_json(const nlohmann::json& j, PresetBundle& bundle);

} // namespace quillon::core
