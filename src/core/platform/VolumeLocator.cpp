#include "core/platform/VolumeLocator.h"

#include "core/platform/FileIO.h"
#include "core/common/Log.h"

#include <blkid/blkid.h>
#include <fmt/format.h>
#include <sys/sysmacros.h>

#include <algorithm>
#include <charconv>
#include <iterator>
#include <map>
#include <set>
#include <string_view>
#include <system_error>
#include <unordered_map>

namespace quillon::core {
namespace fs = std::filesystem;

std::string VolumeInfo::name() const {
    if (label && !label->empty()) return *label;
    std::string last = mountPoint.filename().string();
    return last.empty() ? mountPoint.string() : last;
}

std::string VolumeInfo::identity() const {
    if (uuid && !uuid->empty()) return "uuid:" + *uuid;
    if (deviceNumber != 0) return fmt::format("dev:{}:{}", major(deviceNumber), minor(deviceNumber));
    return "path:" + mountPoint.string();
}

namespace {

// Kernel and virtual file systems that hold no user files; left out of volumes().
constexpr std::string_view kPseudoTypes[] = {
    "proc",    "sysfs",       "cgroup", "cgroup2",  "devpts",   "mqueue",     "debugfs",
    "tracefs", "securityfs",  "pstore", "bpf",      "configfs", "fusectl",    "hugetlbfs",
    "autofs",  "binfmt_misc", "nsfs",   "devtmpfs", "efivarfs", "rpc_pipefs", "selinuxfs"};

constexpr std::string_view kNetworkTypes[] = {"cifs", "smb3", "smbfs", "nfs", "nfs4",
                                              "9p",   "ceph", "davfs", "afs", "ncpfs"};

// FUSE file systems (the part after "fuse.") whose files live on another machine.
constexpr std::string_view kRemoteFuseTypes[] = {"sshfs",     "rclone",  "s3fs",      "gvfsd-fuse",
                                                 "gcsfuse",   "goofys",  "curlftpfs", "glusterfs",
                                                 "ceph-fuse", "juicefs", "smbnetfs",  "davfs2"};

template <std::size_t N> bool contains(const std::string_view (&list)[N], std::string_view value) {
    return std::find(std::begin(list), std::end(list), value) != std::end(list);
}

bool isPseudo(std::string_view fsType) {
    return contains(kPseudoTypes, fsType);
}

bool isNetwork(std::string_view fsType) {
    if (contains(kNetworkTypes, fsType)) return true;
    constexpr std::string_view fuse = "fuse.";
    return fsType.starts_with(fuse) && contains(kRemoteFuseTypes, fsType.substr(fuse.size()));
}

// The mount table writes space, tab, newline and backslash as \ooo.
std::string unescapeOctal(std::string_view s) {
    std::string out;
    out.reserve(s.size());
    auto octal = [](char c) { return c >= '0' && c <= '7'; };
    for (std::size_t i = 0; i < s.size(); ++i) {
        if (s[i] == '\\' && i + 3 < s.size() && octal(s[i + 1]) && octal(s[i + 2]) && octal(s[i + 3])) {
            const int value = (s[i + 1] - '0') * 64 + (s[i + 2] - '0') * 8 + (s[i + 3] - '0');
            if (value <= 0xFF) {
                out.push_back(static_cast<char>(value));
                i += 3;
                continue;
            }
        }
        out.push_back(s[i]);
    }
    return out;
}

// udev writes unsafe bytes of label link names as \xHH.
std::string unescapeUdev(std::string_view s) {
    std::string out;
    out.reserve(s.size());
    auto hex = [](char c) -> int {
        if (c >= '0' && c <= '9') return c - '0';
        if (c >= 'a' && c <= 'f') return c - 'a' + 10;
        if (c >= 'A' && c <= 'F') return c - 'A' + 10;
        return -1;
    };
    for (std::size_t i = 0; i < s.size(); ++i) {
        if (s[i] == '\\' && i + 3 < s.size() && s[i + 1] == 'x' && hex(s[i + 2]) >= 0 && hex(s[i + 3]) >= 0) {
            out.push_back(static_cast<char>(hex(s[i + 2]) * 16 + hex(s[i + 3])));
            i += 3;
            continue;
        }
        out.push_back(s[i]);
    }
    return out;
}

// Absolute, lexically normal, single slashes, no trailing slash (except "/" itself).
std::string normalText(const fs::path& absolute) {
    const std::string raw = absolute.lexically_normal().string();
    std::string out;
    out.reserve(raw.size());
    for (char c : raw) {
        if (c == '/' && !out.empty() && out.back() == '/') continue;
        out.push_back(c);
    }
    while (out.size() > 1 && out.back() == '/')
        out.pop_back();
    return out;
}

// True when `path` is `root` or lies under it, component by component.
bool isWithin(std::string_view path, std::string_view root) {
    if (root == "/") return path.starts_with('/');
    if (!path.starts_with(root)) return false;
    return path.size() == root.size() || path[root.size()] == '/';
}

std::vector<std::string_view> splitFields(std::string_view line) {
    std::vector<std::string_view> fields;
    std::size_t i = 0;
    while (i < line.size()) {
        while (i < line.size() && line[i] == ' ')
            ++i;
        const std::size_t start = i;
        while (i < line.size() && line[i] != ' ')
            ++i;
        if (i > start) fields.push_back(line.substr(start, i - start));
    }
    return fields;
}

template <class T> bool parseNumber(std::string_view s, T& out) {
    const auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), out);
    return ec == std::errc{} && end == s.data() + s.size();
}

struct Mount {
    int id = 0;
    int parent = 0;
    dev_t device = 0;
    std::string mountPoint; // normal text
    std::string fsType;
    std::string source;
};

std::vector<Mount> parseMountInfo(std::string_view text) {
    std::vector<Mount> mounts;
    std::size_t pos = 0;
    while (pos < text.size()) {
        std::size_t end = text.find('\n', pos);
        if (end == std::string_view::npos) end = text.size();
        const auto fields = splitFields(text.substr(pos, end - pos));
        pos = end + 1;
        // id parent major:minor root mount-point options [optional...] - type source super-options
        if (fields.size() < 9) continue;
        std::size_t separator = 6;
        while (separator < fields.size() && fields[separator] != "-")
            ++separator;
        if (separator + 2 >= fields.size()) continue;
        Mount m;
        unsigned int maj = 0, min = 0;
        const auto colon = fields[2].find(':');
        if (!parseNumber(fields[0], m.id) || !parseNumber(fields[1], m.parent) ||
            colon == std::string_view::npos || !parseNumber(fields[2].substr(0, colon), maj) ||
            !parseNumber(fields[2].substr(colon + 1), min))
            continue;
        const std::string point = unescapeOctal(fields[4]);
        if (!point.starts_with('/')) continue;
        m.device = makedev(maj, min);
        m.mountPoint = normalText(point);
        m.fsType = unescapeOctal(fields[separator + 1]);
        m.source = unescapeOctal(fields[separator + 2]);
        mounts.push_back(std::move(m));
    }
    return mounts;
}

// A mount is visible when nothing is mounted over it at its own mount point and the place it is
// mounted on is reachable: its parent is visible, or it is the mount that covers its parent.
std::vector<bool> visibleMounts(const std::vector<Mount>& mounts) {
    std::unordered_map<int, std::size_t> byId;
    for (std::size_t i = 0; i < mounts.size(); ++i)
        byId.emplace(mounts[i].id, i);
    auto parentOf = [&](std::size_t i) -> std::optional<std::size_t> {
        auto it = byId.find(mounts[i].parent);
        if (it == byId.end() || it->second == i) return std::nullopt;
        return it->second;
    };
    std::vector<bool> covered(mounts.size(), false);
    for (std::size_t i = 0; i < mounts.size(); ++i)
        if (auto p = parentOf(i); p && mounts[*p].mountPoint == mounts[i].mountPoint) covered[*p] = true;

    enum State : char { unknown, visiting, yes, no };
    std::vector<State> attached(mounts.size(), unknown);
    std::vector<std::size_t> chain;
    for (std::size_t start = 0; start < mounts.size(); ++start) {
        // Walk up to a mount whose answer is known (or a top mount), then answer the chain back down.
        chain.clear();
        bool cycle = false;
        for (std::size_t i = start;;) {
            if (attached[i] == visiting) {
                cycle = true;
                break;
            }
            if (attached[i] != unknown) break;
            attached[i] = visiting;
            chain.push_back(i);
            const auto parent = parentOf(i);
            if (!parent) break;
            i = *parent;
        }
        for (auto it = chain.rbegin(); it != chain.rend(); ++it) {
            const auto parent = parentOf(*it);
            const bool reachable =
                !cycle &&
                (!parent || (attached[*parent] == yes &&
                             (!covered[*parent] || mounts[*parent].mountPoint == mounts[*it].mountPoint)));
            attached[*it] = reachable ? yes : no;
        }
    }
    std::vector<bool> visible(mounts.size(), false);
    for (std::size_t i = 0; i < mounts.size(); ++i)
        visible[i] = attached[i] == yes && !covered[i];
    return visible;
}

std::optional<std::string> readAttribute(const fs::path& file) {
    try {
        auto text = readFileIfExists(file);
        if (!text) return std::nullopt;
        while (!text->empty() && (text->back() == '\n' || text->back() == ' '))
            text->pop_back();
        return text;
    } catch (const FileError&) {
        return std::nullopt;
    }
}

struct DeviceFacts {
    std::optional<std::string> uuid;
    std::optional<std::string> label;
    bool removable = false;
};

void probeSuperblock(const std::string& device, DeviceFacts& facts) {
    std::unique_ptr<std::remove_pointer_t<blkid_probe>, void (*)(blkid_probe)> probe(
        blkid_new_probe_from_filename(device.c_str()), blkid_free_probe);
    if (!probe) return; // not readable by this user
    blkid_probe_enable_superblocks(probe.get(), 1);
    blkid_probe_set_superblocks_flags(probe.get(), BLKID_SUBLKS_UUID | BLKID_SUBLKS_LABEL);
    if (blkid_do_safeprobe(probe.get()) != 0) return;
    const char* value = nullptr;
    std::size_t length = 0;
    if (!facts.uuid && blkid_probe_lookup_value(probe.get(), "UUID", &value, &length) == 0 && value && *value)
        facts.uuid = value;
    if (!facts.label && blkid_probe_lookup_value(probe.get(), "LABEL", &value, &length) == 0 && value &&
        *value)
        facts.label = value;
}

// Only looks the device up in libblkid's cache file: no probing, and the cache is never rewritten.
void readBlkidCache(const std::string& device, DeviceFacts& facts) {
    blkid_cache raw = nullptr;
    if (blkid_get_cache(&raw, nullptr) != 0 || !raw) return;
    std::unique_ptr<std::remove_pointer_t<blkid_cache>, void (*)(blkid_cache)> cache(raw, blkid_put_cache);
    blkid_dev dev = blkid_get_dev(cache.get(), device.c_str(), BLKID_DEV_FIND);
    if (!dev) return;
    blkid_tag_iterate tags = blkid_tag_iterate_begin(dev);
    if (!tags) return;
    const char* type = nullptr;
    const char* value = nullptr;
    while (blkid_tag_next(tags, &type, &value) == 0) {
        if (!type || !value || !*value) continue;
        const std::string_view t = type;
        if (t == "UUID" && !facts.uuid)
            facts.uuid = value;
        else if (t == "LABEL" && !facts.label)
            facts.label = value;
    }
    blkid_tag_iterate_end(tags);
}

// Reads what the system knows about block devices, once per snapshot build and only when needed.
class DeviceCatalog {
public:
    explicit DeviceCatalog(const VolumeLocator::Options& options) : options_(options) {}

    // The kernel's name of the block device behind a mount ("sdb1"), empty when none.
    std::string kernelName(const Mount& m) {
        if (!m.source.starts_with("/dev/")) return {};
        std::error_code ec;
        fs::path resolved = fs::weakly_canonical(m.source, ec);
        if (ec) resolved = m.source;
        std::string name = resolved.filename().string();
        if (!name.empty() && fs::exists(options_.sysBlock / name, ec)) return name;
        // "/dev/root" and the like: match the device number instead.
        if (major(m.device) == 0) return {};
        loadDeviceNumbers();
        auto it = byNumber_.find(fmt::format("{}:{}", major(m.device), minor(m.device)));
        return it == byNumber_.end() ? std::string{} : it->second;
    }

    DeviceFacts facts(const Mount& m) {
        DeviceFacts facts;
        const std::string name = kernelName(m);
        if (!name.empty()) {
            facts.removable = removable(name);
            loadLinks();
            if (auto it = uuidLinks_.find(name); it != uuidLinks_.end()) facts.uuid = it->second;
            if (auto it = labelLinks_.find(name); it != labelLinks_.end()) facts.label = it->second;
        }
        if (options_.probeDevices && m.source.starts_with("/dev/") && (!facts.uuid || !facts.label)) {
            const std::string device = name.empty() ? m.source : "/dev/" + name;
            probeSuperblock(device, facts);
            if (!facts.uuid) readBlkidCache(m.source, facts);
        }
        return facts;
    }

private:
    bool removable(const std::string& name) {
        const fs::path dir = options_.sysBlock / name;
        if (readAttribute(dir / "removable") == "1") return true;
        std::error_code ec;
        if (!fs::exists(dir / "partition", ec)) return false;
        // A partition's folder sits inside its disk's folder.
        const fs::path real = fs::canonical(dir, ec);
        return !ec && readAttribute(real.parent_path() / "removable") == "1";
    }

    void loadDeviceNumbers() {
        if (numbersLoaded_) return;
        numbersLoaded_ = true;
        std::error_code ec;
        for (fs::directory_iterator it(options_.sysBlock, ec), end; !ec && it != end; it.increment(ec)) {
            if (auto number = readAttribute(it->path() / "dev"))
                byNumber_.emplace(*number, it->path().filename().string());
        }
    }

    void loadLinks() {
        if (linksLoaded_) return;
        linksLoaded_ = true;
        readLinks(options_.devDisk / "by-uuid", uuidLinks_);
        readLinks(options_.devDisk / "by-label", labelLinks_);
    }

    static void readLinks(const fs::path& folder, std::map<std::string, std::string>& byDevice) {
        std::error_code ec;
        for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
            std::error_code linkError;
            const fs::path target = fs::read_symlink(it->path(), linkError);
            if (linkError) continue;
            byDevice.emplace(target.filename().string(), unescapeUdev(it->path().filename().string()));
        }
    }

    const VolumeLocator::Options& options_;
    bool numbersLoaded_ = false;
    bool linksLoaded_ = false;
    std::map<std::string, std::string> byNumber_;
    std::map<std::string, std::string> uuidLinks_;
    std::map<std::string, std::string> labelLinks_;
};

struct RemovableRoot {
    std::string text;
    int depth = 1; // components from the root to a volume folder
};

} // namespace

bool VolumeLocator::isNetworkFileSystemType(std::string_view fsType) {
    return isNetwork(fsType);
}

struct VolumeLocator::Snapshot {
    struct Entry {
        VolumeInfo info;
        std::string mountPoint; // normal text
        bool pseudo = false;
    };
    std::uint64_t sequence = 0;
    bool readable = false;
    std::string raw;
    std::vector<Entry> entries; // visible mounts, in table order
    // Device facts by mount ("id|major:minor|source"), reused by the next snapshot.
    std::map<std::string, DeviceFacts> facts;
    std::vector<RemovableRoot> removableRoots;
};

namespace {

std::vector<RemovableRoot> removableRoots(const VolumeLocator::Options& options) {
    std::vector<RemovableRoot> roots;
    for (const fs::path& root : options.removableRoots) {
        if (!root.is_absolute()) continue;
        RemovableRoot r{normalText(root), 1};
        for (const fs::path& perUser : options.perUserRemovableRoots)
            if (perUser.is_absolute() && normalText(perUser) == r.text) r.depth = 2;
        roots.push_back(std::move(r));
    }
    return roots;
}

std::optional<std::string> absoluteText(const fs::path& path) {
    if (path.empty()) return std::nullopt;
    if (path.is_absolute()) return normalText(path);
    std::error_code ec;
    const fs::path absolute = fs::absolute(path, ec);
    if (ec || !absolute.is_absolute()) return std::nullopt;
    return normalText(absolute);
}

} // namespace

VolumeLocator::VolumeLocator() : VolumeLocator(Options{}) {}
VolumeLocator::VolumeLocator(Options options) : options_(std::move(options)) {}
VolumeLocator::~VolumeLocator() = default;

VolumeLocator& VolumeLocator::shared() {
    static VolumeLocator instance;
    return instance;
}

std::shared_ptr<const VolumeLocator::Snapshot> VolumeLocator::snapshot() {
    std::shared_ptr<const Snapshot> base;
    std::uint64_t sequence = 0;
    {
        std::lock_guard lock(mutex_);
        const auto now = std::chrono::steady_clock::now();
        if (current_ && now - lastCheck_ < options_.pollInterval) return current_;
        lastCheck_ = now;
        base = current_;
        sequence = ++readSequence_;
    }
    return reload(std::move(base), sequence);
}

void VolumeLocator::refresh() {
    std::shared_ptr<const Snapshot> base;
    std::uint64_t sequence = 0;
    {
        std::lock_guard lock(mutex_);
        lastCheck_ = std::chrono::steady_clock::now();
        base = current_;
        sequence = ++readSequence_;
    }
    reload(std::move(base), sequence);
}

// Reads and parses the table without the lock; a snapshot replaces the current one only when it was
// read later than it.
std::shared_ptr<const VolumeLocator::Snapshot> VolumeLocator::reload(std::shared_ptr<const Snapshot> base,
                                                                     std::uint64_t sequence) {
    std::string text;
    bool readable = true;
    try {
        text = readFile(options_.mountInfo);
    } catch (const FileError& e) {
        readable = false;
        if (!base || base->readable) log::warning("[volumes] cannot read the mount table: {}", e.what());
    }
    if (base && (!readable || base->raw == text)) return base; // unchanged, or keep the last good table

    auto next = std::make_shared<Snapshot>();
    next->sequence = sequence;
    next->readable = readable;
    next->raw = std::move(text);
    next->removableRoots = removableRoots(options_);

    const std::vector<Mount> mounts = parseMountInfo(next->raw);
    const std::vector<bool> visible = visibleMounts(mounts);
    DeviceCatalog catalog(options_);
    dev_t rootDevice = 0;
    bool haveRoot = false;
    for (std::size_t i = 0; i < mounts.size(); ++i) {
        if (visible[i] && mounts[i].mountPoint == "/") {
            rootDevice = mounts[i].device;
            haveRoot = true;
        }
    }
    std::optional<std::string> rootUuid;
    for (std::size_t i = 0; i < mounts.size(); ++i) {
        if (!visible[i]) continue;
        const Mount& m = mounts[i];
        const std::string key = fmt::format("{}|{}:{}|{}", m.id, major(m.device), minor(m.device), m.source);
        const DeviceFacts* known = nullptr;
        if (base)
            if (auto it = base->facts.find(key); it != base->facts.end()) known = &it->second;
        const DeviceFacts facts = known ? *known : catalog.facts(m);
        next->facts.emplace(key, facts);

        Snapshot::Entry e;
        e.mountPoint = m.mountPoint;
        e.pseudo = isPseudo(m.fsType);
        VolumeInfo& v = e.info;
        v.mountPoint = m.mountPoint;
        v.fsType = m.fsType;
        v.device = m.source;
        v.deviceNumber = m.device;
        v.uuid = facts.uuid;
        v.label = facts.label;
        v.mounted = true;
        v.isBoot = haveRoot && m.device == rootDevice;
        v.isNetwork = isNetwork(m.fsType);
        v.isRemovable = facts.removable;
        for (const RemovableRoot& root : next->removableRoots)
            if (m.mountPoint != root.text && isWithin(m.mountPoint, root.text)) v.isRemovable = true;
        if (v.isBoot && m.mountPoint == "/") rootUuid = v.uuid;
        next->entries.push_back(std::move(e));
    }
    // The same file system under another device number (a btrfs subvolume) is the boot volume too.
    if (rootUuid)
        for (auto& e : next->entries)
            if (e.info.uuid == rootUuid) e.info.isBoot = true;

    std::vector<fs::path> removed;
    {
        std::lock_guard lock(mutex_);
        if (current_ && current_->sequence >= next->sequence) return next;
        if (current_ && current_->readable) removed = removedMountPoints(*current_, *next);
        current_ = next;
    }
    if (!removed.empty()) notifyUnmounted(removed);
    return next;
}

std::vector<fs::path> VolumeLocator::removedMountPoints(const Snapshot& before, const Snapshot& after) {
    std::set<std::string_view> still;
    for (const auto& e : after.entries)
        still.insert(e.mountPoint);
    std::vector<fs::path> removed;
    for (const auto& e : before.entries)
        if (!e.pseudo && !still.contains(e.mountPoint)) removed.emplace_back(e.mountPoint);
    return removed;
}

void VolumeLocator::notifyUnmounted(const std::vector<fs::path>& mountPoints) {
    std::vector<std::shared_ptr<const UnmountObserver>> observers;
    {
        std::lock_guard lock(observersMutex_);
        for (const auto& [token, observer] : observers_)
            observers.push_back(observer);
    }
    for (const auto& observer : observers)
        (*observer)(mountPoints);
}

std::uint64_t VolumeLocator::addUnmountObserver(UnmountObserver observer) {
    std::lock_guard lock(observersMutex_);
    const std::uint64_t token = ++nextObserver_;
    observers_.emplace(token, std::make_shared<const UnmountObserver>(std::move(observer)));
    return token;
}

void VolumeLocator::removeUnmountObserver(std::uint64_t token) {
    std::lock_guard lock(observersMutex_);
    observers_.erase(token);
}

std::optional<VolumeInfo> VolumeLocator::volumeFor(const fs::path& path) {
    const std::optional<std::string> target = absoluteText(path);
    if (!target) return std::nullopt;
    const auto snap = snapshot();

    const Snapshot::Entry* best = nullptr;
    for (const auto& e : snap->entries)
        if (isWithin(*target, e.mountPoint) && (!best || e.mountPoint.size() >= best->mountPoint.size()))
            best = &e;

    // Under a removable-media folder with no mount deeper than that folder: an offline volume.
    const RemovableRoot* offlineRoot = nullptr;
    std::string offlineFolder;
    for (const RemovableRoot& root : snap->removableRoots) {
        if (*target == root.text || !isWithin(*target, root.text)) continue;
        if (best && !isWithin(root.text, best->mountPoint)) continue;
        if (offlineRoot && offlineRoot->text.size() >= root.text.size()) continue;
        const std::string_view rest =
            std::string_view(*target).substr(root.text == "/" ? 1 : root.text.size() + 1);
        // The volume folder is the first `depth` components below the root ("/media/u" alone names none).
        std::size_t end = 0;
        int components = 0;
        while (components < root.depth && end < rest.size()) {
            end = rest.find('/', end == 0 ? 0 : end + 1);
            if (end == std::string_view::npos) end = rest.size();
            ++components;
        }
        if (components < root.depth) continue;
        const std::string_view folder = rest.substr(0, end);
        offlineRoot = &root;
        offlineFolder = (root.text == "/" ? std::string{} : root.text) + "/" + std::string(folder);
    }
    if (offlineRoot) {
        VolumeInfo v;
        v.mountPoint = offlineFolder;
        v.mounted = false;
        v.isRemovable = true;
        return v;
    }
    if (best) return best->info;
    // No mount table: all that is known is that the path lies under "/".
    VolumeInfo v;
    v.mountPoint = "/";
    return v;
}

std::vector<VolumeInfo> VolumeLocator::volumes() {
    const auto snap = snapshot();
    std::vector<VolumeInfo> out;
    for (const auto& e : snap->entries)
        if (!e.pseudo) out.push_back(e.info);
    return out;
}

bool VolumeLocator::sameVolume(const fs::path& a, const fs::path& b) {
    const auto va = volumeFor(a);
    const auto vb = volumeFor(b);
    return va && vb && va->identity() == vb->identity();
}

} // namespace quillon::core
