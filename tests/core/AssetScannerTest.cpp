#include "core/scan/AssetScanner.h"
#include "core/concurrency/BoundedDirectoryRead.h"
#include "core/platform/UniqueFd.h"
#include "core/scan/DirectoryFrontier.h"
#include "core/scan/ScanFailureBox.h"
#include "core/scan/SidecarPresenceBox.h"

#include "support/TempDir.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <dirent.h>
#include <fcntl.h>
#include <linux/capability.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <climits>
#include <cmath>
#include <condition_variable>
#include <fstream>
#include <functional>
#include <map>
#include <mutex>
#include <set>
#include <thread>

using namespace quillon::core;
using quillon::test::TempDir;
using namespace std::chrono_literals;
namespace fs = std::filesystem;

namespace {

void writeFile(const fs::path& path, std::size_t bytes = 0) {
    fs::create_directories(path.parent_path());
    std::ofstream out(path, std::ios::binary);
    out << std::string(bytes, 'x');
}

std::string real(const fs::path& p) {
    return fs::canonical(p).native();
}

std::vector<MediaAsset> drain(ScanStream& stream) {
    std::vector<MediaAsset> out;
    while (auto asset = stream.next())
        out.push_back(std::move(*asset));
    return out;
}

std::set<std::string> idsOf(const std::vector<MediaAsset>& assets) {
    std::set<std::string> ids;
    for (const auto& a : assets)
        ids.insert(a.id().rawValue());
    return ids;
}

// Run as root, this thread (and the threads it starts) loses the override of file permissions for the
// life of the object, so that a folder with mode 000 is unreadable to it as to anyone else.
class WithoutPermissionOverride {
public:
    WithoutPermissionOverride() {
        if (::syscall(SYS_capget, &header_, saved_) != 0) return;
        __user_cap_data_struct reduced[2] = {saved_[0], saved_[1]};
        reduced[0].effective &= ~((1u << CAP_DAC_OVERRIDE) | (1u << CAP_DAC_READ_SEARCH));
        active_ = ::syscall(SYS_capset, &header_, reduced) == 0;
    }
    ~WithoutPermissionOverride() {
        if (active_) ::syscall(SYS_capset, &header_, saved_);
    }
    WithoutPermissionOverride(const WithoutPermissionOverride&) = delete;
    WithoutPermissionOverride& operator=(const WithoutPermissionOverride&) = delete;

private:
    __user_cap_header_struct header_{_LINUX_CAPABILITY_VERSION_3, 0};
    __user_cap_data_struct saved_[2]{};
    bool active_ = false;
};

// A scan's options with both callbacks pointed at collectors.
struct Collect {
    SidecarPresenceBox sidecars;
    ScanFailureBox failures;
    ScanOptions options(bool includeHidden = false, std::int64_t workers = 4) {
        return ScanOptions(
            false, includeHidden, workers, [this](const std::string& p) { sidecars.record(p); },
            [this](const ScanReadFailure& f) { failures.record(f); });
    }
};

TEST(AssetScanner, EmptyRootGivesNothingInBothWalks) {
    TempDir dir;
    Collect c;
    const auto result = AssetScanner::scan(dir.path(), c.options());
    EXPECT_TRUE(result.assets.empty());
    EXPECT_EQ(result.skipped, 0);
    EXPECT_EQ(result.totalBytes, 0);
    EXPECT_TRUE(result.incompleteReads.empty());
    auto stream = AssetScanner::scanStreaming(dir.path(), c.options());
    EXPECT_TRUE(drain(stream).empty());
    EXPECT_TRUE(c.failures.snapshot().empty());
}

TEST(AssetScanner, RootThatIsAFileOrMissingIsOneFailure) {
    TempDir dir;
    writeFile(dir / "clip.mov", 10);
    for (const fs::path& root : {dir / "clip.mov", dir / "missing" / ".." / "gone"}) {
        // A missing root cannot be resolved; it is made absolute and standardised lexically.
        const std::string expectedPath = fs::exists(root) ? real(root) : (dir.path() / "gone").native();
        Collect blocking;
        const auto result = AssetScanner::scan(root, blocking.options());
        EXPECT_TRUE(result.assets.empty());
        const std::vector<ScanReadFailure> rootOpen{{expectedPath, ScanReadFailure::Kind::rootOpen}};
        EXPECT_EQ(result.incompleteReads, rootOpen) << root;
        EXPECT_EQ(blocking.failures.snapshot(), rootOpen);

        Collect streaming;
        auto stream = AssetScanner::scanStreaming(root, streaming.options());
        EXPECT_TRUE(drain(stream).empty());
        const std::vector<ScanReadFailure> listing{{expectedPath, ScanReadFailure::Kind::directoryListing}};
        EXPECT_EQ(streaming.failures.snapshot(), listing) << root;
    }
}

TEST(AssetScanner, SidecarsResourceForksAndHiddenEntries) {
    TempDir dir;
    writeFile(dir / "clip.mov", 5);
    writeFile(dir / "clip.quill.json", 2);
    writeFile(dir / "._clip.mov", 1);
    writeFile(dir / "other.QUILL.JSON", 1);
    const std::string root = real(dir.path());

    for (const bool hidden : {false, true}) {
        Collect c;
        auto stream = AssetScanner::scanStreaming(dir.path(), c.options(hidden));
        const auto assets = drain(stream);
        EXPECT_EQ(idsOf(assets), std::set<std::string>{root + "/clip.mov"}) << hidden;
        EXPECT_EQ(c.sidecars.snapshot(), std::unordered_set<std::string>{root + "/clip.quill.json"})
            << "the suffix test is case-exact";
        EXPECT_TRUE(c.failures.snapshot().empty());

        const auto result = AssetScanner::scan(dir.path(), c.options(hidden));
        EXPECT_EQ(idsOf(result.assets), std::set<std::string>{root + "/clip.mov"});
        EXPECT_EQ(result.skipped, hidden ? 3 : 2) << "sidecars, and the resource fork once listed";
        EXPECT_EQ(result.totalBytes, 5);
    }
}

TEST(AssetScanner, RecordsCarryTheFilesValuesUnderTheResolvedRoot) {
    TempDir dir;
    writeFile(dir / "real" / "A" / "take.MXF", 1234);
    // mtime with nanoseconds, read back exactly.
    const timespec times[2] = {{1700000000, 5}, {1700000123, 456789012}};
    ASSERT_EQ(::utimensat(AT_FDCWD, (dir / "real" / "A" / "take.MXF").c_str(), times, 0), 0);
    fs::create_directory_symlink(dir / "real", dir / "link");

    // A root given through a symbolic link and with dot components is resolved first.
    const fs::path root = dir / "link" / "." / "A" / "..";
    const std::string expected = real(dir / "real") + "/A/take.MXF";
    auto stream = AssetScanner::scanStreaming(root, ScanOptions(false, false, 2));
    const auto streamed = drain(stream);
    const auto blocking = AssetScanner::scan(root, ScanOptions(false, false, 1));
    ASSERT_EQ(streamed.size(), 1u);
    ASSERT_EQ(blocking.assets.size(), 1u);
    EXPECT_EQ(streamed[0], blocking.assets[0]);

    const MediaAsset& a = streamed[0];
    EXPECT_EQ(a.id().rawValue(), expected);
    EXPECT_EQ(a.url().native(), expected);
    EXPECT_EQ(a.kind(), MediaKind::video);
    EXPECT_EQ(a.size(), 1234);
    EXPECT_EQ(a.modifiedAt(), MediaAsset::Clock::time_point(1700000123s + 456789012ns));
    const auto values = AssetScanner::resourceValues(expected);
    ASSERT_TRUE(values);
    EXPECT_EQ(a.createdAt(), values->creationDate) << "birth time where the file system keeps it";
    EXPECT_EQ(AssetScanner::makeAsset(expected, values), a);
}

TEST(AssetScanner, MakeAssetWithoutValuesAndForNonMedia) {
    EXPECT_EQ(AssetScanner::makeAsset("/v/clip.quill.json", std::nullopt), std::nullopt);
    EXPECT_EQ(AssetScanner::makeAsset("/v/readme.txt", AssetScanner::ResourceValues{}), std::nullopt);
    const auto before = MediaAsset::Clock::now();
    const auto asset = AssetScanner::makeAsset("/v/a.wav", std::nullopt);
    ASSERT_TRUE(asset);
    EXPECT_EQ(asset->id().rawValue(), "/v/a.wav");
    EXPECT_EQ(asset->kind(), MediaKind::audio);
    EXPECT_EQ(asset->size(), 0);
    EXPECT_EQ(asset->createdAt(), std::nullopt);
    EXPECT_GE(asset->modifiedAt(), before);
    EXPECT_FALSE(AssetScanner::resourceValues("/nonexistent/quillon/file.mov"));
}

TEST(AssetScanner, IgnoredFoldersAndLinksAreNeverEntered) {
    TempDir dir;
    for (const char* d : {".git", "node_modules", ".quillon", ".DS_Store", "keep"})
        writeFile(dir / d / "in.mov", 1);
    writeFile(dir / "outside" / "far.mov", 1);
    fs::create_directory_symlink(dir / "outside", dir / "keep" / "linked");
    fs::create_directory_symlink(dir.path(), dir / "keep" / "loop"); // a symbolic-link loop
    fs::create_symlink(dir / "outside" / "far.mov", dir / "keep" / "file-link.mov");
    const std::string root = real(dir.path());
    const std::set<std::string> expected{root + "/keep/in.mov", root + "/outside/far.mov"};

    auto stream = AssetScanner::scanStreaming(dir.path(), ScanOptions(false, true, 3));
    EXPECT_EQ(idsOf(drain(stream)), expected);
    const auto result = AssetScanner::scan(dir.path(), ScanOptions(true, true, 3));
    EXPECT_EQ(idsOf(result.assets), expected) << "followSymlinks is not honoured by design";
    EXPECT_EQ(result.skipped, 3) << "the three links";
    EXPECT_TRUE(result.incompleteReads.empty());
}

TEST(AssetScanner, AnyUtf8NameIsARecordOthersAndUnreadableFoldersAreReported) {
    TempDir dir;
    writeFile(dir / "good" / "a.mov", 1);
    // Valid UTF-8 makes a record whatever it holds, control characters included.
    const std::vector<std::string> utf8Names{"bad\nname.mov",     "tab\there.mov", "cr\rbell\x07.mov",
                                             "esc\x1b[0m.mov",    "del\x7f.mov",   "caf\xc3\xa9.mov",
                                             "dir\x01/inside.mov"};
    for (const auto& name : utf8Names)
        writeFile(dir / name, 1);
    // Not UTF-8: no text id can hold it; reported with its bytes escaped, a folder not entered.
    writeFile(dir / "\xff\xfe.mov", 1);
    writeFile(dir / "cut\xc3.mov", 1);
    writeFile(dir / "\xc0\xaf" / "hidden-by-name.mov", 1);
    writeFile(dir / "locked" / "secret.mov", 1);
    std::optional<WithoutPermissionOverride> unprivileged;
    unprivileged.emplace();
    ::chmod((dir / "locked").c_str(), 0);
    const int probe = ::open((dir / "locked").c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    const bool canLock = probe < 0;
    if (probe >= 0) ::close(probe);
    const std::string root = real(dir.path());

    std::set<std::string> expectedIds{root + "/good/a.mov"};
    for (const auto& name : utf8Names)
        expectedIds.insert(root + "/" + name);
    std::set<std::pair<std::string, ScanReadFailure::Kind>> expectedFailures{
        {root + "/\\xFF\\xFE.mov", ScanReadFailure::Kind::entryStat},
        {root + "/cut\\xC3.mov", ScanReadFailure::Kind::entryStat},
        {root + "/\\xC0\\xAF", ScanReadFailure::Kind::entryStat},
    };
    if (canLock) expectedFailures.insert({root + "/locked", ScanReadFailure::Kind::directoryListing});

    const auto asSet = [](const std::vector<ScanReadFailure>& failures) {
        std::set<std::pair<std::string, ScanReadFailure::Kind>> out;
        for (const auto& f : failures)
            out.insert({f.path, f.kind});
        return out;
    };
    Collect c;
    auto stream = AssetScanner::scanStreaming(dir.path(), c.options(false, 4));
    auto ids = idsOf(drain(stream));
    if (!canLock) ids.erase(root + "/locked/secret.mov");
    EXPECT_EQ(ids, expectedIds);
    EXPECT_EQ(asSet(c.failures.snapshot()), expectedFailures);
    EXPECT_EQ(c.failures.snapshot().size(), expectedFailures.size()) << "each reported once";

    const auto result = AssetScanner::scan(dir.path(), ScanOptions(false, false, 1));
    auto blockingIds = idsOf(result.assets);
    if (!canLock) blockingIds.erase(root + "/locked/secret.mov");
    EXPECT_EQ(blockingIds, expectedIds);
    EXPECT_EQ(asSet(result.incompleteReads), expectedFailures);
    unprivileged.reset();
    ::chmod((dir / "locked").c_str(), 0755);

    // The failures encode as {"path","kind"}, in that order, as valid UTF-8.
    nlohmann::ordered_json j = ScanReadFailure{root + "/\xff.mov", ScanReadFailure::Kind::entryStat};
    EXPECT_EQ(j.dump(), "{\"path\":\"" + root + "/\xef\xbf\xbd.mov\",\"kind\":\"entryStat\"}");
    const nlohmann::json back = nlohmann::json::parse(j.dump());
    EXPECT_EQ(back.get<ScanReadFailure>().kind, ScanReadFailure::Kind::entryStat);
}

// The names of a folder in the order the file system lists them.
std::vector<std::string> listingOrder(const fs::path& folder) {
    std::vector<std::string> names;
    DIR* d = ::opendir(folder.c_str());
    if (!d) return names;
    while (const dirent* e = ::readdir(d)) {
        const std::string_view name(e->d_name);
        if (name != "." && name != "..") names.emplace_back(name);
    }
    ::closedir(d);
    return names;
}

TEST(AssetScanner, StreamingHandsOnRecordsWhileAFolderIsStillBeingRead) {
    TempDir dir;
    for (int i = 0; i < 8; ++i) {
        writeFile(dir / ("s" + std::to_string(i) + ".quill.json"));
        writeFile(dir / ("m" + std::to_string(i) + ".mov"), 1);
    }
    // The first sidecar listed after a media file: when the walk reaches it, a record is already made.
    const auto order = listingOrder(dir.path());
    const auto firstMedia =
        std::find_if(order.begin(), order.end(), [](const std::string& n) { return n.ends_with(".mov"); });
    const auto blocker = std::find_if(firstMedia, order.end(),
                                      [](const std::string& n) { return n.ends_with(".quill.json"); });
    ASSERT_NE(blocker, order.end()) << "no sidecar listed after a media file";
    const std::string blockerPath = real(dir.path()) + "/" + *blocker;

    // The walk stalls inside the folder at that entry until a record reaches the consumer.
    std::mutex mutex;
    std::condition_variable changed;
    bool delivered = false;
    std::atomic<bool> releasedByRecord{false};
    ScanOptions options(false, false, 1, [&](const std::string& path) {
        if (path != blockerPath) return;
        std::unique_lock lock(mutex);
        releasedByRecord = changed.wait_for(lock, 5s, [&] { return delivered; });
    });
    auto stream = AssetScanner::scanStreaming(dir.path(), options);
    const auto started = std::chrono::steady_clock::now();
    const auto first = stream.next();
    const auto waited = std::chrono::steady_clock::now() - started;
    ASSERT_TRUE(first);
    {
        std::lock_guard lock(mutex);
        delivered = true;
    }
    changed.notify_all();
    EXPECT_EQ(drain(stream).size(), 7u);
    EXPECT_TRUE(releasedByRecord) << "the record waited for the folder's end";
    EXPECT_LT(waited, 2s);
}

// A chain of equally named folders too deep for any path, built and removed through descriptors.
class DeepChain {
public:
    DeepChain(const fs::path& top, std::string name) : name_(std::move(name)) {
        top_ = ::open(top.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    }
    ~DeepChain() {
        std::vector<int> fds{top_};
        for (int i = 0; i < built_ && fds.back() >= 0; ++i)
            fds.push_back(
                ::openat(fds.back(), name_.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
        for (const auto& leaf : leaves_)
            ::unlinkat(fds.back(), leaf.c_str(), 0);
        for (std::size_t i = fds.size() - 1; i > 0; --i) {
            ::close(fds[i]);
            ::unlinkat(fds[i - 1], name_.c_str(), AT_REMOVEDIR);
        }
        if (top_ >= 0) ::close(top_);
    }
    DeepChain(const DeepChain&) = delete;
    DeepChain& operator=(const DeepChain&) = delete;

    // Makes `depth` nested folders and a file of `content` at the bottom; false on any failure.
    bool build(int depth, const std::string& leaf, const std::string& content) {
        int at = ::dup(top_);
        for (; built_ < depth && at >= 0; ++built_) {
            if (::mkdirat(at, name_.c_str(), 0755) != 0) break;
            const int next = ::openat(at, name_.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
            ::close(at);
            at = next;
        }
        if (at < 0 || built_ < depth) return false;
        const int file = ::openat(at, leaf.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0644);
        ::close(at);
        if (file < 0) return false;
        leaves_.push_back(leaf);
        const bool written =
            ::write(file, content.data(), content.size()) == static_cast<ssize_t>(content.size());
        ::close(file);
        return written;
    }

private:
    std::string name_;
    int top_ = -1;
    int built_ = 0;
    std::vector<std::string> leaves_;
};

TEST(AssetScanner, FoldersDeeperThanAPathCanNameAreCatalogued) {
    TempDir dir;
    const std::string name(200, 'd');
    const int depth = PATH_MAX / static_cast<int>(name.size() + 1) + 4;
    DeepChain chain(dir.path(), name);
    ASSERT_TRUE(chain.build(depth, "bottom.mov", "abc"));

    std::string expected = real(dir.path());
    for (int i = 0; i < depth; ++i)
        expected += "/" + name;
    expected += "/bottom.mov";
    ASSERT_GT(expected.size(), static_cast<std::size_t>(PATH_MAX));

    Collect c;
    auto stream = AssetScanner::scanStreaming(dir.path(), c.options(false, 4));
    const auto streamed = drain(stream);
    ASSERT_EQ(streamed.size(), 1u);
    EXPECT_EQ(streamed[0].id().rawValue(), expected);
    EXPECT_EQ(streamed[0].url().native(), expected);
    EXPECT_EQ(streamed[0].size(), 3);
    EXPECT_TRUE(c.failures.snapshot().empty());

    const auto result = AssetScanner::scan(dir.path(), ScanOptions(false, false, 1));
    ASSERT_EQ(result.assets.size(), 1u);
    EXPECT_EQ(result.assets[0].id().rawValue(), expected);
    EXPECT_EQ(result.totalBytes, 3);
    EXPECT_TRUE(result.incompleteReads.empty());
}

// Lowers this process's limit on open descriptors so that just `headroom` more can be opened, for the
// life of the object.
class DescriptorLimit {
public:
    explicit DescriptorLimit(int headroom) {
        std::set<int> open;
        for (const auto& entry : fs::directory_iterator("/proc/self/fd"))
            open.insert(std::stoi(entry.path().filename().native()));
        rlim_t limit = 0;
        for (int free = 0; free < headroom; ++limit)
            if (!open.contains(static_cast<int>(limit))) ++free;
        rlimit lowered{};
        active_ = ::getrlimit(RLIMIT_NOFILE, &saved_) == 0 && limit <= saved_.rlim_max;
        lowered.rlim_cur = limit;
        lowered.rlim_max = saved_.rlim_max;
        active_ = active_ && ::setrlimit(RLIMIT_NOFILE, &lowered) == 0;
    }
    ~DescriptorLimit() {
        if (active_) ::setrlimit(RLIMIT_NOFILE, &saved_);
    }
    DescriptorLimit(const DescriptorLimit&) = delete;
    DescriptorLimit& operator=(const DescriptorLimit&) = delete;
    bool active() const { return active_; }

private:
    rlimit saved_{};
    bool active_ = false;
};

// Removes everything below an open folder through descriptors, so depth is no limit.
void removeBelow(int dirFd) {
    DIR* d = ::fdopendir(::fcntl(dirFd, F_DUPFD_CLOEXEC, 0));
    if (!d) return;
    while (const dirent* e = ::readdir(d)) {
        const std::string_view name(e->d_name);
        if (name == "." || name == "..") continue;
        const int sub = ::openat(dirFd, e->d_name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        if (sub >= 0) {
            removeBelow(sub);
            ::close(sub);
        }
        ::unlinkat(dirFd, e->d_name, sub >= 0 ? AT_REMOVEDIR : 0);
    }
    ::closedir(d);
}

// Empties a folder, however deep its tree, when it goes.
class EmptiedOnExit {
public:
    explicit EmptiedOnExit(const fs::path& folder)
        : fd_(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC)) {}
    ~EmptiedOnExit() {
        if (fd_) removeBelow(fd_.get());
    }
    EmptiedOnExit(const EmptiedOnExit&) = delete;
    EmptiedOnExit& operator=(const EmptiedOnExit&) = delete;

private:
    UniqueFd fd_;
};

// A chain of folders `depth` deep, each named with `nameLength` characters; beside every link of the
// chain lie two folders holding one file each, one listed before the link and one after, so that in
// either walk order folders wait beside every link. Built through descriptors; returns the expected
// ids, or nothing on a failure.
std::set<std::string> makeComb(const fs::path& root, int depth, std::size_t nameLength) {
    std::set<std::string> ids;
    UniqueFd at(::open(root.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    std::string path = real(root);
    for (int level = 0; at && level < depth; ++level) {
        for (const char c : {'a', 'b', 'c'})
            if (::mkdirat(at.get(), (std::string(nameLength - 1, 'n') + c).c_str(), 0755) != 0) return {};
        std::vector<std::string> names;
        if (DIR* d = ::fdopendir(::fcntl(at.get(), F_DUPFD_CLOEXEC, 0))) {
            while (const dirent* e = ::readdir(d))
                if (e->d_name[0] == 'n') names.emplace_back(e->d_name);
            ::closedir(d);
        }
        if (names.size() != 3) return {};
        for (const auto& side : {names[0], names[2]}) {
            const UniqueFd file(
                ::openat(at.get(), (side + "/c.mov").c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0644));
            if (!file) return {};
            ids.insert(path + "/" + side + "/c.mov");
        }
        at = UniqueFd(::openat(at.get(), names[1].c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
        path += "/" + names[1];
    }
    return at ? ids : std::set<std::string>{};
}

TEST(AssetScanner, OpenFoldersStayFewHoweverWideOrDeepTheTree) {
    struct Shape {
        const char* name;
        std::function<std::set<std::string>(const fs::path&)> build;
        bool beyondPathMax;
    };
    const Shape shapes[] = {
        {"hundreds of folders side by side, each with a subfolder",
         [](const fs::path& root) {
             std::set<std::string> ids;
             for (int i = 0; i < 300; ++i) {
                 writeFile(root / ("w" + std::to_string(i)) / "s" / "c.mov");
                 ids.insert(real(root) + "/w" + std::to_string(i) + "/s/c.mov");
             }
             return ids;
         },
         false},
        {"a deep chain with folders waiting beside it",
         [](const fs::path& root) { return makeComb(root, 150, 2); }, false},
        {"the same, longer than a path can name",
         [](const fs::path& root) { return makeComb(root, 150, 40); }, true},
    };
    for (const auto& shape : shapes) {
        SCOPED_TRACE(shape.name);
        TempDir dir;
        const EmptiedOnExit emptied(dir.path());
        const auto expected = shape.build(dir.path());
        ASSERT_FALSE(expected.empty());
        if (shape.beyondPathMax) {
            const auto longest =
                std::max_element(expected.begin(), expected.end(),
                                 [](const auto& a, const auto& b) { return a.size() < b.size(); });
            ASSERT_GT(longest->size(), static_cast<std::size_t>(PATH_MAX));
        }

        // Far fewer descriptors than the tree has folders side by side or levels deep. One worker
        // leaves folders waiting beside the chain; many take them at once.
        for (const std::int64_t workers : {1, 16}) {
            Collect c;
            std::vector<MediaAsset> streamed;
            {
                DescriptorLimit limit(64);
                ASSERT_TRUE(limit.active());
                auto stream = AssetScanner::scanStreaming(dir.path(), c.options(false, workers));
                streamed = drain(stream);
            }
            EXPECT_EQ(streamed.size(), expected.size()) << "workers " << workers;
            EXPECT_EQ(idsOf(streamed), expected) << "workers " << workers;
            EXPECT_TRUE(c.failures.snapshot().empty()) << "workers " << workers;
        }
        ScanResult blocking;
        {
            DescriptorLimit limit(64);
            ASSERT_TRUE(limit.active());
            blocking = AssetScanner::scan(dir.path(), ScanOptions(false, false, 1));
        }
        EXPECT_EQ(idsOf(blocking.assets), expected);
        EXPECT_TRUE(blocking.incompleteReads.empty());
    }
}

// A nested tree with files at every level, for walks that must agree.
std::set<std::string> makeTree(const fs::path& root, int folders, int filesPerFolder) {
    std::set<std::string> ids;
    const std::string base = real(root);
    for (int d = 0; d < folders; ++d) {
        const fs::path rel = fs::path("f" + std::to_string(d % 7)) / ("g" + std::to_string(d));
        for (int f = 0; f < filesPerFolder; ++f) {
            const char* ext = f % 6 == 0 ? ".quill.json" : f % 3 == 0 ? ".xmp" : ".mov";
            const fs::path file = rel / ("c" + std::to_string(f) + ext);
            writeFile(root / file, static_cast<std::size_t>(f));
            if (f % 3 != 0) ids.insert(base + "/" + file.native());
        }
    }
    return ids;
}

TEST(AssetScanner, StreamingAndBlockingWalksAgreeAndBlockingIsPreOrder) {
    TempDir dir;
    const auto expected = makeTree(dir.path(), 40, 9);
    for (const std::int64_t workers : {1, 16}) {
        auto stream = AssetScanner::scanStreaming(dir.path(), ScanOptions(false, false, workers));
        const auto streamed = drain(stream);
        EXPECT_EQ(streamed.size(), expected.size()) << "no record twice, workers " << workers;
        EXPECT_EQ(idsOf(streamed), expected);
    }
    const auto result = AssetScanner::scan(dir.path(), ScanOptions(false, false, 16));
    EXPECT_EQ(idsOf(result.assets), expected);
    EXPECT_EQ(result.skipped, 40 * 3);
    std::int64_t bytes = 0;
    for (const auto& a : result.assets)
        bytes += a.size();
    EXPECT_EQ(result.totalBytes, bytes);
    // Pre-order: once the walk leaves a folder's subtree it never comes back to it.
    std::set<std::string> left;
    std::string current;
    for (const auto& a : result.assets) {
        const std::string top = a.id().rawValue().substr(real(dir.path()).size() + 1, 2);
        if (top != current) {
            EXPECT_TRUE(left.insert(current).second || current.empty());
            EXPECT_FALSE(left.contains(top)) << top << " visited twice";
            current = top;
        }
    }
}

TEST(AssetScanner, WorkerCountsAtTheEdges) {
    TempDir dir;
    const auto expected = makeTree(dir.path(), 5, 3);
    EXPECT_EQ(ScanOptions(false, false, 0).maxConcurrentDirectoryReads, 1);
    EXPECT_EQ(ScanOptions(false, false, -3).maxConcurrentDirectoryReads, 1);
    auto one = AssetScanner::scanStreaming(dir.path(), ScanOptions(false, false, -3));
    EXPECT_EQ(idsOf(drain(one)), expected);

    for (const std::int64_t assigned : {0, -1}) {
        ScanOptions none(false, false, 4);
        none.maxConcurrentDirectoryReads = assigned;
        auto stream = AssetScanner::scanStreaming(dir.path(), none);
        EXPECT_EQ(stream.next(), std::nullopt);
        EXPECT_TRUE(stream.waitUntilWalkEnded(0ms));
    }
}

TEST(AssetScanner, CancellingMidWalkEndsEveryWorkerAndDeliversNothingMore) {
    TempDir dir;
    makeTree(dir.path(), 300, 12);
    {
        Collect c;
        auto stream = AssetScanner::scanStreaming(dir.path(), c.options(false, 16));
        ASSERT_TRUE(stream.next());
        stream.cancel();
        EXPECT_EQ(stream.next(), std::nullopt);
        EXPECT_TRUE(stream.waitUntilWalkEnded(10s)) << "parked and reading workers all stop";
    }
    {
        std::stop_source caller;
        auto stream =
            AssetScanner::scanStreaming(dir.path(), ScanOptions(false, false, 16), caller.get_token());
        ASSERT_TRUE(stream.next());
        caller.request_stop();
        EXPECT_EQ(stream.next(), std::nullopt);
        EXPECT_TRUE(stream.waitUntilWalkEnded(10s));
    }
    {
        // Dropping the stream stops the walk; its callbacks are not called afterwards.
        auto sidecarCalls = std::make_shared<std::atomic<int>>(0);
        {
            ScanOptions options(false, false, 16, [sidecarCalls](const std::string&) { ++*sidecarCalls; });
            auto stream = AssetScanner::scanStreaming(dir.path(), options);
            ASSERT_TRUE(stream.next());
        }
        const int atDrop = sidecarCalls->load();
        std::this_thread::sleep_for(100ms);
        EXPECT_EQ(sidecarCalls->load(), atDrop);
    }
}

TEST(AssetScanner, FilesVanishingDuringAWalkAreFailuresOrAbsentNeverCrashes) {
    TempDir dir;
    std::vector<fs::path> files;
    for (int d = 0; d < 20; ++d)
        for (int f = 0; f < 100; ++f) {
            files.push_back(dir / ("d" + std::to_string(d)) / ("c" + std::to_string(f) + ".mov"));
            writeFile(files.back(), 1);
        }
    std::atomic<bool> go{false};
    std::thread remover([&] {
        while (!go)
            std::this_thread::yield();
        for (const auto& f : files) {
            std::error_code ec;
            fs::remove(f, ec);
            if (f.filename() == "c50.mov") fs::remove_all(f.parent_path(), ec);
        }
    });
    Collect c;
    auto stream = AssetScanner::scanStreaming(dir.path(), c.options(false, 8));
    go = true;
    const auto assets = drain(stream);
    remover.join();
    EXPECT_LE(assets.size() + c.failures.snapshot().size(), files.size() + 20);
    for (const auto& f : c.failures.snapshot())
        EXPECT_NE(f.kind, ScanReadFailure::Kind::rootOpen);
    EXPECT_TRUE(stream.waitUntilWalkEnded(1s));
}

TEST(DirectoryFrontier, HandsOutLastInFirstAndDrainsWhenAllIsSettled) {
    DirectoryFrontier frontier({{"/r", nullptr}});
    auto root = frontier.next();
    ASSERT_TRUE(root);
    EXPECT_EQ(root->path, "/r");
    frontier.settle({{"/r/a", nullptr}, {"/r/b", nullptr}});
    EXPECT_EQ(frontier.next()->path, "/r/b") << "the last-listed folder first: depth-first with one worker";
    frontier.settle({});
    EXPECT_EQ(frontier.next()->path, "/r/a");
    EXPECT_FALSE(frontier.isDrained());
    frontier.settle({});
    EXPECT_TRUE(frontier.isDrained());
    EXPECT_EQ(frontier.next(), std::nullopt);
}

TEST(DirectoryFrontier, ParkedWorkersGetNewFoldersOrTheEnd) {
    DirectoryFrontier frontier({{"/r", nullptr}});
    ASSERT_TRUE(frontier.next());
    std::optional<std::string> got;
    std::thread parked([&] {
        if (auto d = frontier.next()) got = d->path;
    });
    std::this_thread::sleep_for(50ms);
    frontier.settle({{"/r/x", nullptr}});
    parked.join();
    EXPECT_EQ(got, "/r/x");

    std::atomic<bool> ended{false};
    std::thread waiter([&] { ended = !frontier.next().has_value(); });
    std::this_thread::sleep_for(50ms);
    EXPECT_FALSE(ended);
    frontier.settle({}); // the last folder in flight: nothing left anywhere
    waiter.join();
    EXPECT_TRUE(ended);
}

TEST(DirectoryFrontier, StoppingAParkedWorkerDrainsTheWalk) {
    DirectoryFrontier frontier({{"/r", nullptr}});
    ASSERT_TRUE(frontier.next());
    std::stop_source stop;
    std::atomic<bool> ended{false};
    std::thread parked([&] { ended = !frontier.next(stop.get_token()).has_value(); });
    std::this_thread::sleep_for(50ms);
    stop.request_stop();
    parked.join();
    EXPECT_TRUE(ended);
    EXPECT_TRUE(frontier.isDrained());
    frontier.settle({{"/r/late", nullptr}});
    EXPECT_EQ(frontier.next(), std::nullopt);
    EXPECT_EQ(frontier.inFlight(), 0);
}

TEST(BoundedDirectoryRead, CompletesWithinBudgetOrTimesOutWithoutRunning) {
    BoundedDirectoryRead limiter(2);
    const auto done = limiter.run(2.0, [] { return 42; });
    EXPECT_TRUE(done.isCompleted());
    EXPECT_EQ(done.value, 42);

    for (const double budget : {0.0, -1.0, std::nan("")}) {
        bool ran = false;
        const auto outcome = limiter.run(budget, [&] { return ran = true; });
        EXPECT_EQ(outcome.kind, DirectoryReadOutcome<bool>::Kind::timedOut) << budget;
        EXPECT_FALSE(ran);
    }
    std::stop_source stopped;
    stopped.request_stop();
    EXPECT_EQ(limiter
                  .run(
                      1.0, [] { return 1; }, stopped.get_token())
                  .kind,
              DirectoryReadOutcome<int>::Kind::cancelled);
    EXPECT_EQ(limiter.permits().availablePermits(), 2);
}

TEST(BoundedDirectoryRead, SlowWorkIsAbandonedAndItsPermitReturned) {
    BoundedDirectoryRead limiter(1);
    const auto start = std::chrono::steady_clock::now();
    const auto outcome = limiter.run(0.1, [] {
        std::this_thread::sleep_for(600ms);
        return 1;
    });
    EXPECT_EQ(outcome.kind, DirectoryReadOutcome<int>::Kind::timedOut);
    EXPECT_LT(std::chrono::steady_clock::now() - start, 500ms);
    EXPECT_EQ(limiter.permits().availablePermits(), 1);
    EXPECT_TRUE(limiter.run(1.0, [] { return 2; }).isCompleted());
}

TEST(BoundedDirectoryRead, TheBudgetCoversTheWaitForATurn) {
    BoundedDirectoryRead limiter(0); // one at a time
    std::atomic<bool> holding{false};
    std::thread holder([&] {
        (void)limiter.run(2.0, [&] {
            holding = true;
            std::this_thread::sleep_for(800ms);
            return 0;
        });
    });
    while (!holding)
        std::this_thread::yield();
    bool ran = false;
    const auto start = std::chrono::steady_clock::now();
    const auto outcome = limiter.run(0.15, [&] { return ran = true; });
    const auto waited = std::chrono::steady_clock::now() - start;
    EXPECT_EQ(outcome.kind, DirectoryReadOutcome<bool>::Kind::timedOut);
    EXPECT_FALSE(ran);
    EXPECT_LT(waited, 600ms) << "gave up at its own budget, not when the holder finished";
    holder.join();
    EXPECT_EQ(&BoundedDirectoryRead::shared(), &BoundedDirectoryRead::shared());
    EXPECT_EQ(BoundedDirectoryRead::shared().permits().availablePermits(), 4);
}

} // namespace
