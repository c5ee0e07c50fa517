#include "core/media/MediaAsset.h"
#include "core/common/AssetID.h"
#include "core/common/DecodingError.h"
#include "core/media/MediaClassifier.h"
#include "core/media/MediaKind.h"
#include "core/platform/PathKey.h"
#include "core/platform/PathKeySet.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <thread>
#include <unordered_set>
#include <vector>

using namespace quillon::core;
using namespace std::chrono_literals;

namespace {

TEST(MediaKind, RawValuesRoundTripExactly) {
    const char* raw[] = {"video", "image", "rawImage", "audio", "sidecar", "unknown"};
    ASSERT_EQ(allMediaKinds.size(), 6u);
    for (std::size_t i = 0; i < allMediaKinds.size(); ++i) {
        EXPECT_EQ(toString(allMediaKinds[i]), raw[i]);
        EXPECT_EQ(mediaKindFromString(raw[i]), allMediaKinds[i]);
        EXPECT_EQ(nlohmann::json(allMediaKinds[i]), nlohmann::json(raw[i]));
        EXPECT_EQ(nlohmann::json(raw[i]).get<MediaKind>(), allMediaKinds[i]);
    }
    EXPECT_FALSE(mediaKindFromString("Video"));
    EXPECT_FALSE(mediaKindFromString("rawimage"));
    EXPECT_THROW((void)nlohmann::json("Video").get<MediaKind>(), DecodingError);
    EXPECT_THROW((void)nlohmann::json(1).get<MediaKind>(), DecodingError);
}

TEST(MediaClassifier, ExtensionsMapToKindsWhateverTheirCase) {
    const std::pair<const char*, MediaKind> cases[] = {
        {"MOV", MediaKind::video},
        {"mov", MediaKind::video},
        {"R3D", MediaKind::video},
        {"prores", MediaKind::video},
        {"DNG", MediaKind::rawImage},
        {"3fr", MediaKind::rawImage},
        {"HEIC", MediaKind::image},
        {"cin", MediaKind::image},
        {"Opus", MediaKind::audio},
        {"Json", MediaKind::sidecar},
        {"quill", MediaKind::sidecar},
        {"FCPXML", MediaKind::sidecar},
        {"", MediaKind::unknown},
        {"txt", MediaKind::unknown},
        {"movie", MediaKind::unknown},
        {"m o v", MediaKind::unknown},
        {"\xff\xfe", MediaKind::unknown},
        {"MOV\xcc\x81", MediaKind::unknown},
        {"\xe2\x84\xaa"
         "cf",
         MediaKind::unknown}, // KELVIN SIGN lower-cases to "k": "kcf" is no kind
    };
    for (const auto& [ext, kind] : cases)
        EXPECT_EQ(MediaClassifier::classifyExtension(ext), kind) << ext;
    // Full lower-casing: the Kelvin sign becomes ASCII "k", so "MKV" spelt with it is still video.
    EXPECT_EQ(MediaClassifier::classifyExtension("M\xe2\x84\xaaV"), MediaKind::video);
}

TEST(MediaClassifier, ExtensionSetsAreDisjointAndComplete) {
    const std::vector<const std::unordered_set<std::string>*> sets = {
        &MediaClassifier::videoExt(), &MediaClassifier::rawImageExt(), &MediaClassifier::imageExt(),
        &MediaClassifier::audioExt(), &MediaClassifier::sidecarExt()};
    const std::size_t sizes[] = {17, 15, 13, 10, 8};
    const MediaKind kinds[] = {MediaKind::video, MediaKind::rawImage, MediaKind::image, MediaKind::audio,
                               MediaKind::sidecar};
    std::unordered_set<std::string> all;
    for (std::size_t i = 0; i < sets.size(); ++i) {
        EXPECT_EQ(sets[i]->size(), sizes[i]);
        for (const auto& ext : *sets[i]) {
            EXPECT_TRUE(all.insert(ext).second) << ext << " is in two sets";
            EXPECT_EQ(MediaClassifier::classifyExtension(ext), kinds[i]) << ext;
        }
    }
}

TEST(MediaClassifier, FilesClassifyByTheirLastComponentOnly) {
    const std::pair<const char*, MediaKind> cases[] = {
        {"/Vol/CARD/A001C003.mxf", MediaKind::video},
        {"/Vol/CARD/._A001C003.mxf", MediaKind::unknown},
        {"/Vol/clip.quill.json", MediaKind::sidecar},
        {"/Vol/notes.json", MediaKind::sidecar},
        {"/Vol/README", MediaKind::unknown},
        {"/Vol/DCIM/IMG_0001.HEIC", MediaKind::image},
        {"/Vol/folder.mov/readme", MediaKind::unknown},
        {"/Vol/.mov", MediaKind::unknown},
        {"/Vol/clip.", MediaKind::unknown},
        {"/Vol/.hidden.wav", MediaKind::audio},
        {"relative/take 1.MP4", MediaKind::video},
        {"/Vol/bundle.mov/", MediaKind::video},
    };
    for (const auto& [path, kind] : cases)
        EXPECT_EQ(MediaClassifier::classify(std::filesystem::path(path)), kind) << path;
}

TEST(MediaClassifier, ConcurrentFirstUsesSeeCompleteSets) {
    std::vector<std::thread> threads;
    std::atomic<int> wrong{0};
    for (int t = 0; t < 8; ++t)
        threads.emplace_back([&] {
            if (MediaClassifier::classifyExtension("braw") != MediaKind::video) ++wrong;
            if (MediaClassifier::sidecarExt().size() != 8) ++wrong;
        });
    for (auto& t : threads)
        t.join();
    EXPECT_EQ(wrong.load(), 0);
}

TEST(AssetID, ComparesByBytesAndEncodesAsABareString) {
    const AssetID composed("/Vol/Caf\xc3\xa9.mov");    // é precomposed
    const AssetID decomposed("/Vol/Cafe\xcc\x81.mov"); // e + combining acute
    EXPECT_NE(composed, decomposed) << "two files on disk, two identities";
    EXPECT_EQ(std::unordered_set<AssetID>({composed, decomposed, AssetID("/Vol/Caf\xc3\xa9.mov")}).size(),
              2u);
    EXPECT_EQ(AssetID("/Vol/A.mov").rawValue(), "/Vol/A.mov");
    EXPECT_NE(AssetID("/Vol/a.mov"), AssetID("/Vol/A.mov"));

    const nlohmann::json j = composed;
    ASSERT_TRUE(j.is_string());
    EXPECT_EQ(j.get<std::string>(), composed.rawValue());
    EXPECT_EQ(j.get<AssetID>(), composed);
    EXPECT_EQ(nlohmann::json("anything at all").get<AssetID>().rawValue(), "anything at all");
}

TEST(AssetID, VirtualHelpersForwardToTheVirtualIdRules) {
    const AssetID parent("/Vol/CARD/A001.mov");
    const auto child = AssetID::makeVirtual(parent, "3F2A9C1E-0B7D-4E8A-9C55-0123456789AB");
    ASSERT_TRUE(child);
    EXPECT_EQ(child->rawValue(), "/Vol/CARD/A001.mov#v=3f2a9c1e");
    EXPECT_TRUE(child->isVirtual());
    EXPECT_FALSE(parent.isVirtual());
    EXPECT_EQ(child->virtualParentID(), parent);
    EXPECT_EQ(parent.virtualParentID(), std::nullopt);
    EXPECT_EQ(child->virtualShortSegmentID(), "3f2a9c1e");
    EXPECT_EQ(child->mediaPath(), "/Vol/CARD/A001.mov");
    EXPECT_EQ(child->mediaURL(), std::filesystem::path("/Vol/CARD/A001.mov"));
    EXPECT_EQ(child->mediaFilename(), "A001.mov");
    EXPECT_EQ(parent.mediaFilename(), "A001.mov");
    EXPECT_EQ(child->rekeyedToParent(AssetID("/Vol2/A001.mov")), AssetID("/Vol2/A001.mov#v=3f2a9c1e"));
    EXPECT_EQ(parent.rekeyedToParent(AssetID("/Vol2/A001.mov")), std::nullopt);
    EXPECT_EQ(AssetID::makeVirtual(*child, "abc"), std::nullopt);

    // An id another writer stored reads back whole: everything after the first marker is its segment.
    const AssetID stored("/Vol/CARD/A001.mov#v=3F2A9C1E0B7D");
    EXPECT_TRUE(stored.isVirtual());
    EXPECT_EQ(stored.virtualShortSegmentID(), "3F2A9C1E0B7D");
    EXPECT_EQ(stored.virtualParentID(), parent);
    EXPECT_EQ(stored.mediaFilename(), "A001.mov");
    EXPECT_EQ(stored.rekeyedToParent(AssetID("/Vol2/A001.mov")), AssetID("/Vol2/A001.mov#v=3F2A9C1E0B7D"));
}

TEST(MediaAsset, EqualityAndHashCoverEveryField) {
    const auto t0 = MediaAsset::Clock::time_point(1700000000s);
    const MediaAsset base(AssetID("/v/a.mov"), "/v/a.mov", MediaKind::video, 10, t0, t0 + 1s);
    const std::vector<MediaAsset> variants = {
        MediaAsset(AssetID("/v/b.mov"), "/v/a.mov", MediaKind::video, 10, t0, t0 + 1s),
        MediaAsset(AssetID("/v/a.mov"), "/v//a.mov", MediaKind::video, 10, t0, t0 + 1s),
        MediaAsset(AssetID("/v/a.mov"), "/v/a.mov", MediaKind::audio, 10, t0, t0 + 1s),
        MediaAsset(AssetID("/v/a.mov"), "/v/a.mov", MediaKind::video, 11, t0, t0 + 1s),
        MediaAsset(AssetID("/v/a.mov"), "/v/a.mov", MediaKind::video, 10, std::nullopt, t0 + 1s),
        MediaAsset(AssetID("/v/a.mov"), "/v/a.mov", MediaKind::video, 10, t0, t0 + 1ns + 1s),
    };
    std::unordered_set<MediaAsset> set{base};
    for (const auto& v : variants) {
        EXPECT_NE(v, base);
        set.insert(v);
    }
    EXPECT_EQ(set.size(), variants.size() + 1);
    const MediaAsset copy = base;
    EXPECT_EQ(copy, base);
    EXPECT_EQ(std::hash<MediaAsset>{}(copy), std::hash<MediaAsset>{}(base));
}

TEST(PathKey, NormalisesLexicallyOnly) {
    const std::pair<const char*, const char*> cases[] = {
        {"", ""},
        {"/", "/"},
        {"//", "/"},
        {"/Volumes/CARD//DCIM/./100/", "/Volumes/CARD/DCIM/100"},
        {"/a/../../b", "/b"},
        {"/..", "/"},
        {"a/../../b", "../b"},
        {"../../x/..", "../.."},
        {"a/..", ""},
        {"./", ""},
        {"a/./b/", "a/b"},
        {"/Volumes/Card", "/Volumes/Card"},
        {"/Volumes/CARD", "/Volumes/CARD"},
        {"~/x/%20", "~/x/%20"},
        {"/a/.../b", "/a/.../b"},
    };
    for (const auto& [in, out] : cases)
        EXPECT_EQ(PathKey::normalize(in), out) << in;
    EXPECT_NE(PathKey::normalize("/V/Caf\xc3\xa9"), PathKey::normalize("/V/Cafe\xcc\x81"));
    EXPECT_EQ(pathKey(std::filesystem::path("/a//b/")), "/a/b");
}

TEST(PathKeySet, TestsLocationsByTheirKeys) {
    PathKeySet set;
    EXPECT_TRUE(set.isEmpty());
    EXPECT_TRUE(set.insert("/a/b/"));
    EXPECT_TRUE(set.contains(std::filesystem::path("/a//b")));
    EXPECT_TRUE(set.contains(std::filesystem::path("/a/c/../b")));
    EXPECT_FALSE(set.containsKey("/a//b")) << "a key is not normalised";
    EXPECT_TRUE(set.containsKey("/a/b"));
    EXPECT_FALSE(set.insert("/a/./b"));
    EXPECT_FALSE(set.remove("/a/c"));
    EXPECT_EQ(set.count(), 1u);
    EXPECT_TRUE(set.remove("/a/b//"));
    EXPECT_TRUE(set.isEmpty());

    set.replaceAll({"/x/", "/y", "/x"});
    EXPECT_EQ(set.rawKeys(), (std::unordered_set<std::string>{"/x", "/y"}));
    EXPECT_EQ(set, PathKeySet({"/y/.", "/x"}));
    EXPECT_EQ(PathKeySet::fromKeys({"/x//"}).count(), 1u);
    EXPECT_FALSE(PathKeySet::fromKeys({"/x//"}).contains(std::filesystem::path("/x")))
        << "keys taken as given";
}

} // namespace
