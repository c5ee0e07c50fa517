#include "core/common/QuillonVersion.h"
#include "core/platform/ResourceBundleLocator.h"
#include "core/common/RevisionedMemo.h"
#include "core/models/TextBundleFeed.h"
#include "core/common/TokenListInput.h"
#include "core/common/Uuid.h"

#include <gtest/gtest.h>

#include <regex>
#include <string>
#include <vector>

namespace fs = std::filesystem;
using namespace quillon::core;

namespace {

TEST(TokenListInput, SplitsAtCommasAndTrims) {
    using V = std::vector<std::string>;
    const std::vector<std::pair<std::string, V>> cases = {
        {" a, b ,,c , ", V{"a", "b", "c"}},
        {"  Smith, Jane  ", V{"Smith", "Jane"}},
        {"  one name  ", V{"one name"}},
        {"   ", V{}},
        {"", V{}},
        {",,,", V{}},
        {"a,a", V{"a", "a"}},
        {"a;b\nc", V{"a;b\nc"}},
        {"\n\tx\n,\u00a0y\u3000", V{"x", "y"}},
        {"Ève, ÈVE", V{"Ève", "ÈVE"}},
    };
    for (const auto& [input, expected] : cases)
        EXPECT_EQ(TokenListInput::split(input), expected) << "'" << input << "'";
}

TEST(RevisionedMemo, HandsBackOnlyForTheSameEpoch) {
    RevisionedMemo<std::pair<int, std::vector<std::string>>, std::string> memo;
    EXPECT_FALSE(memo.hasValue());
    const auto epoch = std::make_pair(1, std::vector<std::string>{"clip-a", "clip-b"});
    EXPECT_FALSE(memo.value(epoch).has_value());
    memo.store("names", epoch);
    EXPECT_EQ(memo.value(epoch), "names");
    EXPECT_FALSE(memo.value({2, {"clip-a", "clip-b"}}).has_value());
    EXPECT_FALSE(memo.value({1, {"clip-a"}}).has_value());
    EXPECT_TRUE(memo.hasValue()) << "an older value is not dropped by a miss";
    EXPECT_EQ(memo.value(epoch), "names");
    memo.store("newer", {2, {}});
    EXPECT_FALSE(memo.value(epoch).has_value());
    EXPECT_EQ(memo.value({2, {}}), "newer");
    memo.invalidate();
    EXPECT_FALSE(memo.hasValue());
    EXPECT_FALSE(memo.value({2, {}}).has_value());
}

TEST(QuillonVersion, TextsAndFallbacks) {
    const QuillonVersion::Info given{"1.4.2", "317", "abc1234"};
    EXPECT_EQ(QuillonVersion::string(given), "1.4.2 (317)");
    EXPECT_EQ(QuillonVersion::gitSHA(given), "abc1234");
    const QuillonVersion::Info none{};
    EXPECT_EQ(QuillonVersion::marketing(none), "0.9.0");
    EXPECT_EQ(QuillonVersion::build(none), "0");
    EXPECT_EQ(QuillonVersion::gitSHA(none), "unknown");
    EXPECT_EQ(QuillonVersion::string(none), "0.9.0 (0)");

    // What this build recorded.
    const auto info = QuillonVersion::buildInfo();
    ASSERT_TRUE(info.marketing.has_value());
    EXPECT_TRUE(std::regex_match(QuillonVersion::marketing(), std::regex(R"(\d+\.\d+(\.\d+)*)")))
        << QuillonVersion::marketing();
    EXPECT_TRUE(std::regex_match(QuillonVersion::gitSHA(), std::regex("[0-9a-f]{4,40}|unknown")))
        << QuillonVersion::gitSHA();
    EXPECT_EQ(QuillonVersion::string(), QuillonVersion::marketing() + " (" + QuillonVersion::build() + ")");
}

TEST(TextBundleFeed, StampsTheFeedVersion) {
    EXPECT_EQ(TextBundleFeed::version, 2);
    EXPECT_EQ(TextBundleFeed::stamp("X"), "X#tf2");
    EXPECT_EQ(TextBundleFeed::stamp(""), "#tf2");
}

TEST(ResourceBundleLocator, CandidatesInOrder) {
    const ResourceBundleLocator::Layout layout{"/opt/quillon/bin", "/usr/share/quillon"};
    const std::vector<fs::path> expected = {
        "/opt/quillon/bin/resources/Quillon_Quillon.bundle",
        "/opt/quillon/bin/Quillon_Quillon.bundle",
        "/opt/quillon/share/quillon/Quillon_Quillon.bundle",
        "/usr/share/quillon/Quillon_Quillon.bundle",
        "/opt/quillon/Quillon_Quillon.bundle",
    };
    EXPECT_EQ(ResourceBundleLocator::candidateURLs("Quillon_Quillon", layout), expected);
    EXPECT_EQ(ResourceBundleLocator::candidateURLs("Quillon_Quillon.bundle", layout), expected);
    EXPECT_EQ(ResourceBundleLocator::candidateURLs("x", ResourceBundleLocator::Layout{}),
              std::vector<fs::path>{});
    EXPECT_FALSE(ResourceBundleLocator::processLayout().executableDir.empty());
}

// A folder created beside the test executable for the life of the object.
class ScopedFolder {
public:
    explicit ScopedFolder(fs::path path) : path_(std::move(path)) { fs::create_directories(path_); }
    ~ScopedFolder() {
        std::error_code ec;
        fs::remove_all(path_, ec);
        fs::remove(path_.parent_path(), ec); // the resources folder, when it was ours and is empty
    }
    void remove() { fs::remove_all(path_); }
    const fs::path& path() const { return path_; }

private:
    fs::path path_;
};

TEST(ResourceBundleLocator, FindsFoldersBesideTheExecutableAndCachesEveryAnswer) {
    const fs::path resources = ResourceBundleLocator::processLayout().executableDir / "resources";
    const std::string name = "QuillonTest_" + Uuid::random().toString();

    // Found, then cached under the name asked: removing the folder does not change the answer, but
    // the name with ".bundle" is another entry and searches afresh.
    {
        ScopedFolder folder(resources / (name + ".bundle"));
        EXPECT_EQ(ResourceBundleLocator::bundle(name), folder.path());
        folder.remove();
        EXPECT_EQ(ResourceBundleLocator::bundle(name), folder.path());
        EXPECT_FALSE(ResourceBundleLocator::bundle(name + ".bundle").has_value());
    }
    // Not found, and the miss is remembered even after the folder appears.
    const std::string missing = "QuillonTest_" + Uuid::random().toString();
    EXPECT_FALSE(ResourceBundleLocator::bundle(missing).has_value());
    ScopedFolder late(resources / (missing + ".bundle"));
    EXPECT_FALSE(ResourceBundleLocator::bundle(missing).has_value());
    EXPECT_EQ(ResourceBundleLocator::bundle(missing + ".bundle"), late.path());
}

} // namespace
