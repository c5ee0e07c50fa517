#include "app/library/LibraryViewModelAssertions.h"

#include "app/library/LibraryViewModel.h"
#include "app/library/LibraryViewModelEditorial.h"
#include "app/library/LibraryViewModelFilter.h"
#include "app/library/LibraryViewModelLogColour.h"
#include "core/media/KeelsonModel.h"

#include <cmath>

namespace quillon::app {

namespace {

using Property = LibraryViewModel::Property;

// Holds pushes suppressed for one consumption: counted, so overlapping consumptions never release
// each other's.
class SuppressPushes {
public:
    explicit SuppressPushes(LibraryViewModel& model) : model_(model) {
        model_.tasks().onMain([this] { ++model_.mutableState().assertionPushSuppression; });
    }
    ~SuppressPushes() {
        try {
            model_.tasks().onMain([this] { --model_.mutableState().assertionPushSuppression; });
        } catch (const LibraryShutdown&) {
            // The model is going; nothing pushes any more.
        }
    }
    SuppressPushes(const SuppressPushes&) = delete;
    SuppressPushes& operator=(const SuppressPushes&) = delete;

private:
    LibraryViewModel& model_;
};

} // namespace

std::optional<std::int64_t> LibraryViewModelAssertions::ratingFromAssertion(double value) {
    if (!std::isfinite(value)) return std::nullopt;
    const double rounded = std::round(value);
    // 2^63 is exact as a double; every double below it converts.
    if (rounded < -9223372036854775808.0 || rounded >= 9223372036854775808.0) return std::nullopt;
    return static_cast<std::int64_t>(rounded);
}

void LibraryViewModelAssertions::pushAssertion(const std::string& namespace_,
                                               const std::optional<core::KSAssertionValue>& value,
                                               const core::AssetID& id) {
    std::shared_ptr<core::KeelsonModel> keelson;
    std::filesystem::path url;
    model_.tasks().onMain([&] {
        const auto& state = model_.state();
        if (state.assertionPushSuppression > 0) return;
        keelson = state.keelson.lock();
        const auto asset = state.assetByID.find(id);
        if (!keelson || asset == state.assetByID.end() || !state.shareMetadataWithKeelson) {
            keelson.reset();
            return;
        }
        url = asset->second.url();
    });
    if (keelson) keelson->postAssertion(namespace_, "value", value, url);
}

void LibraryViewModelAssertions::consumeAssertions(const core::MediaAsset& asset) {
    const auto id = asset.id();
    const auto keelson = model_.tasks().onMain([&] { return model_.state().keelson.lock(); });
    if (!keelson || !keelson->assertionsAvailable(asset.url())) return;
    if (!model_.tasks().onMain([&] { return model_.mutableState().consumedAssertions.insert(id).second; })) return;
    const auto list = keelson->assertions(asset.url());
    if (list.empty()) return;
    const SuppressPushes suppressed(model_);
    for (const auto& assertion : list) {
        if (assertion.key != "value") continue;
        if (assertion.namespace_ == "rating") {
            if (model_.tasks().onMain([&] { return model_.state().ratingByAsset.contains(id); })) continue;
            const auto* number = assertion.value ? std::get_if<double>(&*assertion.value) : nullptr;
            const auto rating = number ? ratingFromAssertion(*number) : std::nullopt;
            if (!rating) continue;
            model_.editorial().setRating(rating, id);
            model_.tasks().onMain([&] {
                auto ratings = model_.state().ratingByAsset;
                ratings[id] = *rating;
                model_.assign(&LibraryState::ratingByAsset, std::move(ratings), Property::ratingByAsset);
                if (model_.state().sortField == core::SortField::rating) model_.filter().invalidateFilter("_ratingByAsset");
            });
        } else if (assertion.namespace_ == "pick") {
            if (model_.tasks().onMain([&] { return model_.state().reviewFlagByAsset.contains(id); })) continue;
            const auto* text = assertion.value ? std::get_if<std::string>(&*assertion.value) : nullptr;
            if (!text) continue;
            std::optional<std::int64_t> flag;
            if (*text == "pick") flag = 1;
            else if (*text == "reject") flag = -1;
            model_.editorial().setReviewFlag(flag, id);
        } else if (assertion.namespace_ == "log_profile") {
            if (model_.tasks().onMain([&] { return model_.state().logOverrideByAsset.contains(id); })) continue;
            const auto* text = assertion.value ? std::get_if<std::string>(&*assertion.value) : nullptr;
            if (!text) continue;
            const std::string override = *text == "none" ? "off" : *text;
            // Waited for, so that its push falls inside the suppression.
            model_.tasks().onMain([&] { return model_.logColour().setLogOverride(override, id); }).wait();
        }
    }
}

} // namespace quillon::app
