#pragma once

#include "core/common/AssetID.h"
#include "core/media/KSAssertion.h"
#include "core/media/MediaAsset.h"

#include <cstdint>
#include <optional>
#include <string>

namespace quillon::app {

class LibraryViewModel;

// A clip's editorial state shared through the shared-storage server as assertions (namespace, key
// "value", value): pushed after edits, and adopted once per run from the server where the clip has no
// local value yet, without being sent back. Blocking, off the main thread.
class LibraryViewModelAssertions {
public:
    explicit LibraryViewModelAssertions(LibraryViewModel& model) : model_(model) {}

    // Posts the value (none clears) unless pushes are suppressed, no shared-storage model is attached,
    // the clip is not loaded or sharing is switched off. The server's answer is not used.
    void pushAssertion(const std::string& namespace_, const std::optional<core::KSAssertionValue>& value,
                       const core::AssetID& id);
    // Reads the server's assertions about the clip once per run and adopts the rating, review flag and
    // log-format override the clip lacks locally; pushes stay suppressed until it returns.
    void consumeAssertions(const core::MediaAsset& asset);

    // The rating an assertion's number stands for: rounded, halves away from zero; none when the number is
    // not finite or the rounded value does not fit a signed 64-bit integer.
    static std::optional<std::int64_t> ratingFromAssertion(double value);

private:
    LibraryViewModel& model_;
};

} // namespace quillon::app
