#pragma once

#include <cstdint>
#include <filesystem>
#include <string>

namespace quillon::index {

// Who holds an index lease: this machine's persistent host id, its user-visible name and the process.
struct IndexLeaseIdentity {
    std::string hostID;
    std::string hostName;
    std::int32_t pid = 0;
    bool operator==(const IndexLeaseIdentity&) const = default;

    // The running process: persistentHostID(defaultHostIDStore()), computerName(), getpid().
    static IndexLeaseIdentity current();
    // "host-id" in the application-support folder.
    static std::filesystem::path defaultHostIDStore();
    // The id kept in `store` (trimmed); when it holds none, a new upper-case UUID is written there
    // atomically and the file read again, so two processes racing for the first id agree on one.
    static std::string persistentHostID(const std::filesystem::path& store);
    // The pretty host name (/etc/machine-info PRETTY_HOSTNAME), else the network host name.
    static std::string computerName();
};

} // namespace quillon::index
