#include "app/library/LibraryViewModelDerivations.h"

#include "app/library/LibraryViewModel.h"
#include "core/media/KeelsonModel.h"
#include "core/media/ProxyCodec.h"
#include "index/db/Database.h"
#include "index/tables/clips/DatabaseDerivationEdges.h"
#include "sidecar/format/DerivationEdge.h"

namespace quillon::app {

using Property = LibraryViewModel::Property;

std::optional<std::filesystem::path> LibraryViewModelDerivations::preferredPlaybackProxy(const std::filesystem::path& url) {
    auto& tasks = model_.tasks();
    const auto keelson = tasks.onMain([&]() -> std::shared_ptr<core::KeelsonModel> {
        if (model_.state().proxyPlaybackMode == ProxyPlaybackMode::disableProxies) return nullptr;
        return model_.state().keelson.lock();
    });
    if (!keelson) return std::nullopt;
    const auto kind = keelson->preferredProxyKind(url);
    const auto blob = keelson->readyBlobURL(url, kind, true);
    if (!blob) return std::nullopt;
    if (!core::ProxyCodec::isDecodable(keelson->proxyCodecString(url, kind), kind)) return std::nullopt;
    tasks.onMain([&] {
        recordProvenance(core::AssetID(url.string()), kind, core::DerivativeOrigin::farm(std::string(kFarmProducer)));
        recordFarmProxyEdge(url, *blob, kind);
    });
    return blob;
}

LibraryTasks::Handle LibraryViewModelDerivations::recordFarmProxyEdge(const std::filesystem::path& source,
                                                                      const std::filesystem::path& proxy,
                                                                      const std::string& kind) {
    return recordProxyEdge(source, proxy, kind);
}

LibraryTasks::Handle LibraryViewModelDerivations::recordLocalProxyEdge(const std::filesystem::path& source,
                                                                       const std::filesystem::path& proxy) {
    return recordProxyEdge(source, proxy, std::nullopt);
}

LibraryTasks::Handle LibraryViewModelDerivations::recordProxyEdge(const std::filesystem::path& source,
                                                                  const std::filesystem::path& proxy,
                                                                  std::optional<std::string> farmKind) {
    std::weak_ptr<core::KeelsonModel> keelson = model_.state().keelson;
    auto database = model_.state().database;
    return model_.tasks().start(
        "proxy edge", [this, source, proxy, farmKind = std::move(farmKind), keelson = std::move(keelson),
                       database = std::move(database)](std::stop_token) {
            const auto storage = keelson.lock();
            if (!farmKind && storage) storage->offerProxyContribution(source, proxy);
            if (!database) return;
            std::string tool = "ffmpeg";
            if (farmKind) {
                tool = std::string(kFarmProducer);
                if (const auto producers = storage ? storage->derivativeProducers(source) : std::nullopt)
                    if (const auto found = producers->find(*farmKind); found != producers->end()) tool = found->second;
            }
            try {
                index::DatabaseDerivationEdges(*database).recordDerivationEdge(
                    source.string(), std::nullopt, proxy.string(), std::nullopt,
                    std::string(sidecar::DerivationEdge::kindProxy), std::nullopt, tool, farmKind.has_value());
            } catch (const std::exception&) {
                // Best effort: a failed write is dropped.
            }
            model_.tasks().onMain([this] { model_.bump(&LibraryState::derivationsRevision, Property::derivationsRevision); });
        });
}

void LibraryViewModelDerivations::recordProvenance(const core::AssetID& id, const std::string& kind,
                                                   core::DerivativeOrigin origin) {
    model_.mutableState().derivativeProvenance[id][kind] = std::move(origin);
    model_.bump(&LibraryState::derivationsRevision, Property::derivationsRevision);
}

} // namespace quillon::app
