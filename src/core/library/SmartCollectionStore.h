#pragma once

#include "core/library/SmartCollection.h"
#include "core/platform/UserDefaults.h"
#include "core/common/Uuid.h"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace quillon::core {

// The saved collections, kept as one JSON array under a settings key. The library uses the key
// "Quillon.smartCollections" of the standard settings. Elements that do not decode are dropped alone.
class SmartCollectionStore {
public:
    static constexpr std::string_view defaultKey = "Quillon.smartCollections";

    SmartCollectionStore(UserDefaults& defaults, std::string key);

    const std::vector<SmartCollection>& collections() const { return collections_; }

    // Appends a collection with a new id and the trimmed texts; nothing when either text is blank.
    std::optional<SmartCollection> add(std::string_view name, std::string_view query);
    // Blank texts and unknown ids are ignored.
    void rename(const Uuid& id, std::string_view name);
    void updateQuery(const Uuid& id, std::string_view query);
    // Removes every collection with the id and saves.
    void remove(const Uuid& id);

private:
    void load();
    void save();

    UserDefaults& defaults_;
    std::string key_;
    std::vector<SmartCollection> collections_;
};

} // namespace quillon::core
