#pragma once

#include <string>

namespace quillon::core {

// Where a derivative of a clip (a proxy, a filmstrip, faces, ...) came from.
struct DerivativeOrigin {
    enum class Kind {
        farm,          // made by the shared-storage server's producer
        farmAvailable, // the server holds one; not used yet
        local,         // made on this machine
        sharedBack,    // made here and shared back to the storage
    };

    Kind kind = Kind::local;
    std::string producer; // for farm and farmAvailable

    static DerivativeOrigin farm(std::string producer) { return {Kind::farm, std::move(producer)}; }
    static DerivativeOrigin farmAvailable(std::string producer) { return {Kind::farmAvailable, std::move(producer)}; }
    static DerivativeOrigin local() { return {Kind::local, {}}; }
    static DerivativeOrigin sharedBack() { return {Kind::sharedBack, {}}; }

    bool operator==(const DerivativeOrigin&) const = default;
};

} // namespace quillon::core
