#include "core/platform/ProcessTree.h"

#include "core/platform/UniqueFd.h"

#include <dirent.h>
#include <fcntl.h>
#include <unistd.h>

#include <charconv>
#include <cstring>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <utility>

namespace quillon::core {
namespace {

struct DirCloser {
    void operator()(DIR* d) const { ::closedir(d); }
};

std::optional<std::int32_t> parseId(std::string_view text) {
    std::int32_t value = 0;
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (ec != std::errc() || end != text.data() + text.size()) return std::nullopt;
    return value;
}

// The parent id from /proc/<pid>/stat: "pid (comm) state ppid ...". The command name may hold any
// byte, ")" included, so fields are counted from the last ")".
std::optional<std::int32_t> parentOf(int procFd, const char* name) {
    const std::string path = std::string(name) + "/stat";
    UniqueFd fd(::openat(procFd, path.c_str(), O_RDONLY | O_CLOEXEC));
    if (!fd) return std::nullopt;
    char buffer[1024];
    ssize_t n = ::read(fd.get(), buffer, sizeof buffer);
    if (n <= 0) return std::nullopt;
    std::string_view stat(buffer, static_cast<std::size_t>(n));
    auto close = stat.rfind(')');
    if (close == std::string_view::npos) return std::nullopt;
    stat.remove_prefix(close + 1);
    // " S ppid ..."
    if (stat.size() < 4 || stat[0] != ' ' || stat[2] != ' ') return std::nullopt;
    stat.remove_prefix(3);
    return parseId(stat.substr(0, stat.find(' ')));
}

// (pid, ppid) of every process, in /proc order.
std::vector<std::pair<std::int32_t, std::int32_t>> processTable() {
    std::vector<std::pair<std::int32_t, std::int32_t>> table;
    std::unique_ptr<DIR, DirCloser> proc(::opendir("/proc"));
    if (!proc) return table;
    const int procFd = ::dirfd(proc.get());
    while (dirent* entry = ::readdir(proc.get())) {
        auto pid = parseId(entry->d_name);
        if (!pid) continue;
        auto ppid = parentOf(procFd, entry->d_name);
        if (!ppid) continue; // ended while the table was read
        table.emplace_back(*pid, *ppid);
    }
    return table;
}

} // namespace

std::vector<std::int32_t> ProcessTree::descendants(std::int32_t root) {
    if (root <= 1) return {};
    const auto table = processTable();
    if (table.empty()) return {};
    const std::int32_t self = static_cast<std::int32_t>(::getpid());
    std::unordered_map<std::int32_t, std::vector<std::int32_t>> children;
    for (auto [pid, ppid] : table) {
        if (pid <= 1 || pid == self) continue;
        children[ppid].push_back(pid);
    }
    std::unordered_set<std::int32_t> visited{root};
    std::vector<std::vector<std::int32_t>> generations;
    std::vector<std::int32_t> candidates;
    if (auto it = children.find(root); it != children.end()) candidates = it->second;
    while (true) {
        std::vector<std::int32_t> generation;
        for (auto pid : candidates)
            if (visited.insert(pid).second) generation.push_back(pid);
        if (generation.empty()) break;
        std::vector<std::int32_t> next;
        for (auto pid : generation)
            if (auto it = children.find(pid); it != children.end())
                next.insert(next.end(), it->second.begin(), it->second.end());
        generations.push_back(std::move(generation));
        if (next.empty()) break;
        candidates = std::move(next);
    }
    std::vector<std::int32_t> result;
    for (auto it = generations.rbegin(); it != generations.rend(); ++it)
        result.insert(result.end(), it->begin(), it->end());
    return result;
}

} // namespace quillon::core
