#include "app/views/menus/SidecarPresenceCache.h"

#include "core/concurrency/BoundedDirectoryRead.h"
#include "sidecar/files/SidecarPaths.h"

#include <QCoreApplication>
#include <QPointer>

#include <thread>

namespace quillon::app {

SidecarPresenceCache& SidecarPresenceCache::shared() {
    static auto* cache = new SidecarPresenceCache(QCoreApplication::instance());
    return *cache;
}

std::optional<bool> SidecarPresenceCache::verdict(const std::string& key) const {
    const auto found = verdicts_.find(key);
    if (found == verdicts_.end()) return std::nullopt;
    return found->second;
}

void SidecarPresenceCache::probe(const std::filesystem::path& media, const std::string& key) {
    if (inFlight_.contains(key)) return;
    inFlight_.insert(key);
    const auto xmp = sidecar::SidecarPaths::xmpURL(media);
    QPointer<SidecarPresenceCache> self(this);
    std::thread([self, xmp, key] {
        const auto outcome = core::BoundedDirectoryRead::shared().run(probeTimeoutSeconds, [xmp] {
            std::error_code error;
            return std::filesystem::exists(xmp, error);
        });
        QCoreApplication* app = QCoreApplication::instance();
        if (!app) return;
        QMetaObject::invokeMethod(app, [self, key, outcome] {
            if (!self) return;
            self->inFlight_.erase(key);
            if (outcome.isCompleted()) self->verdicts_[key] = *outcome.value;
            emit self->answered(key);
        });
    }).detach();
}

} // namespace quillon::app
