#pragma once

#include "app/library/LibraryTasks.h"
#include "core/common/AssetID.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace quillon::app {

class LibraryViewModel;

// Editorial edits of clips (rating, colour label, review flag) and sidecar rewrites, written to each
// clip's own writable index off the main thread.
class LibraryViewModelEditorial {
public:
    // One property to set; an absent value clears it.
    struct Verdict {
        enum class Field { rating, colorLabel, reviewFlag };
        Field field = Field::rating;
        std::optional<std::int64_t> number; // rating, review flag
        std::optional<std::string> label;   // colour label

        static Verdict rating(std::optional<std::int64_t> stars) { return {Field::rating, stars, std::nullopt}; }
        static Verdict colorLabel(std::optional<std::string> name) { return {Field::colorLabel, std::nullopt, std::move(name)}; }
        static Verdict reviewFlag(std::optional<std::int64_t> flag) { return {Field::reviewFlag, flag, std::nullopt}; }
    };

    explicit LibraryViewModelEditorial(LibraryViewModel& model) : model_(model) {}

    // Sets the property on every clip; clips without a writable index stay unchanged and are reported
    // (breadcrumb and status line).
    LibraryTasks::Handle batchSetEditorial(Verdict verdict, std::vector<core::AssetID> ids);
    // Clears the clip's review flag when it equals `flag`, else sets it.
    LibraryTasks::Handle toggleReviewFlag(std::int64_t flag, const core::AssetID& id);
    // Writes the clip's XMP sidecar beside its file from its index.
    LibraryTasks::Handle exportSidecar(const core::AssetID& id);

private:
    LibraryViewModel& model_;
};

} // namespace quillon::app
