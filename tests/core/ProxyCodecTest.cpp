#include "core/media/ProxyCodec.h"

#include <gtest/gtest.h>

namespace quillon::core {
namespace {

TEST(ProxyCodecTest, DecodabilityFollowsTheKindAndTheEntriesThatCount) {
    struct Case {
        std::optional<std::string> codecs;
        std::string kind;
        bool decodable;
    };
    const Case cases[] = {
        {std::nullopt, "proxy", true},
        {"", "audio_proxy", true},
        {" AVC1.640028,mp4a.40.2", "proxy", true},
        {"hev1.1.6.L93.B0", "proxy", true},
        {"hvc1, mp4a.40.2", "proxy", true},
        {"mp4a.40.2,avc1.640028", "proxy", false}, // only the first entry counts for pictures
        {"av01.0.05M.08", "proxy", false},
        {"vp09.00.10.08", "proxy", false},
        {",,", "proxy", false},
        {"avc1.640028,mp4a.40.2", "audio_proxy", true}, // any entry counts for sound
        {"AAC", "audio_proxy", true},
        {"Opus", "audio_proxy", true},
        {"aac-lc", "audio_proxy", false},
        {"flac", "audio_proxy", false},
        {" , ", "audio_proxy", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ProxyCodec::isDecodable(c.codecs, c.kind), c.decodable)
            << (c.codecs ? "\"" + *c.codecs + "\"" : "absent") << " as " << c.kind;
}

} // namespace
} // namespace quillon::core
