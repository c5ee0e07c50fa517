#pragma once

#include "core/palette/CodeLayer.h"
#include "core/palette/FieldDef.h"
#include "core/palette/KeyBinding.h"
#include "core/palette/LookupTable.h"
#include "core/palette/ModifierLayer.h"

#include <nlohmann/json_fwd.hpp>

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace quillon::core {

// A logging profile ("palette"): the fields a clip is logged with, the key bindings per modifier
// layer, the code layers and lookup tables, and two naming templates. A plain value.
struct LogSelectorProfile {
    std::string id{}; // a slug whenever set by the constructor or read from a document
    std::string name{};
    std::optional<std::string> description{};
    std::optional<std::string> aiContext{};
    std::int64_t version = 1;
    bool isBuiltin = false;
    std::vector<FieldDef> fields{}; // sorted by `order`
    std::vector<KeyBinding> bindings{};
    std::vector<CodeLayer> codeLayers{}; // the first one per layer is used
    std::vector<LookupTable> lookupTables{};
    std::optional<std::string> displayNameTemplate{};
    std::optional<std::string> fileNameTemplate{};
    std::optional<double> updatedAt{}; // seconds since 1970-01-01 00:00 UTC

    struct Init {
        std::optional<std::string> id{}; // the name's slug when absent; empty text stays empty
        std::string name{};
        std::optional<std::string> description{};
        std::optional<std::string> aiContext{};
        std::int64_t version = 1;
        bool isBuiltin = false;
        std::vector<FieldDef> fields{};
        std::vector<KeyBinding> bindings{};
        std::vector<CodeLayer> codeLayers{};
        std::vector<LookupTable> lookupTables{};
        std::optional<std::string> displayNameTemplate{};
        std::optional<std::string> fileNameTemplate{};
        std::optional<double> updatedAt{};
    };

    LogSelectorProfile() = default;
    // Slugs the id (or the name when no id is given) and stable-sorts the fields by order.
    explicit LogSelectorProfile(Init init);

    // The first field whose key equals the slug of `key` ("Shot Size" finds "shot-size").
    std::optional<FieldDef> field(std::string_view key) const;
    // The first table with exactly this id.
    std::optional<LookupTable> lookupTable(std::string_view id) const;
    // Puts `table` in place of the first table with this id, keeping the id; no table, no change.
    void replaceLookupTable(std::string_view id, LookupTable table);
    // The first binding of the layer whose key equals the normalised key.
    std::optional<KeyBinding> binding(ModifierLayer layer, std::string_view key) const;
    // The layer's bindings in stored order.
    std::vector<KeyBinding> bindingsIn(ModifierLayer layer) const;
    // The first code layer of the layer.
    std::optional<CodeLayer> codeLayer(ModifierLayer layer) const;
    // Base, then every layer with a code layer or bindings, in layer order.
    std::vector<ModifierLayer> activeLayers() const;
    // The file-name template trimmed; empty when absent or blank.
    std::optional<std::string> resolvedFileNameTemplate() const;
    // A copy stamped with the time of attaching.
    LogSelectorProfile snapshotForAttach(double time) const;

    // Reads a profile document strictly. Throws ProfileDocumentError (naming the file and the key path)
    // for a document that is not valid, FileError when the file cannot be read.
    static LogSelectorProfile read(const std::filesystem::path& file);
    // The profile document: pretty-printed, keys sorted.
    std::string documentBytes() const;
    // Writes the document atomically. Throws FileError.
    void write(const std::filesystem::path& file) const;
    // Parses document bytes strictly (as read() does, without a file).
    static LogSelectorProfile fromDocument(std::string_view bytes);

    bool operator==(const LogSelectorProfile&) const = default;
};

void to_json(nlohmann::json& j, const LogSelectorProfile& profile);
void from_json(const nlohmann::json& j, LogSelectorProfile& profile);

} // namespace quillon::core
