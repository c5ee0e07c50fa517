#include "core/timeline/MarkerInteraction.h"
#include "core/palette/LogSelectorProfile.h"
#include "core/timeline/MarkerColor.h"
#include "core/timeline/MarqueeGeometry.h"
#include "core/timeline/ScrubFraction.h"
#include "core/timeline/SegmentInteraction.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <cmath>
#include <limits>
#include <vector>

using namespace quillon::core;

namespace {

LogSelectorProfile profileWith(std::vector<KeyBinding> bindings, std::vector<CodeLayer> codeLayers = {}) {
    LogSelectorProfile::Init init;
    init.name = "Test";
    init.bindings = std::move(bindings);
    init.codeLayers = std::move(codeLayers);
    return LogSelectorProfile(std::move(init));
}

KeyBinding bind(ModifierLayer layer, const char* key) {
    return KeyBinding(layer, key, BindingAction::stamp("shot", "wide"));
}

TEST(MarkerColor, ResolvesLenientlyAndDecodesStrictly) {
    EXPECT_EQ(resolveMarkerColor("Blue"), MarkerColor::blue);
    EXPECT_EQ(resolveMarkerColor("CYAN"), MarkerColor::cyan);
    for (const char* other : {"teal", "", " red", "red "})
        EXPECT_EQ(resolveMarkerColor(other), MarkerColor::green) << other;
    for (MarkerColor c : kAllMarkerColors) {
        const nlohmann::json j = c;
        EXPECT_EQ(j.get<MarkerColor>(), c);
    }
    EXPECT_EQ(toString(kAllMarkerColors[0]), "green");
    EXPECT_EQ(toString(kAllMarkerColors[7]), "cyan");
    EXPECT_THROW(nlohmann::json("Blue").get<MarkerColor>(), std::exception);
    EXPECT_THROW(nlohmann::json(3).get<MarkerColor>(), std::exception);
}

TEST(MarkerColor, ResolveNames) {
    const std::pair<MarkerColor, std::string_view> table[] = {
        {MarkerColor::green, "Green"}, {MarkerColor::red, "Red"},       {MarkerColor::purple, "Purple"},
        {MarkerColor::orange, "Sand"}, {MarkerColor::yellow, "Yellow"}, {MarkerColor::white, "Cream"},
        {MarkerColor::blue, "Blue"},   {MarkerColor::cyan, "Cyan"},
    };
    ASSERT_EQ(std::size(table), kAllMarkerColors.size());
    for (const auto& [color, name] : table)
        EXPECT_EQ(resolveName(color), name) << toString(color);
}

TEST(MarkerKeyFallback, PaletteClaimsTheKeyOnItsLayer) {
    using A = MarkerKeyFallback::Action;
    const auto empty = profileWith({});
    const auto bindsM = profileWith({bind(ModifierLayer::base, "M ")});
    const auto shiftCodes = profileWith({}, {CodeLayer(ModifierLayer::shift, "shot", "codes")});
    struct Case {
        const char* token;
        ModifierLayer layer;
        const LogSelectorProfile* profile;
        bool enabled;
        A expected;
    };
    const Case cases[] = {
        {"m", ModifierLayer::base, &empty, true, A::dropMarker},
        {"m", ModifierLayer::shift, &empty, true, A::jumpToNextMarker},
        {"m", ModifierLayer::command, &empty, true, A::none},
        {"m", ModifierLayer::base, &empty, false, A::none},
        {"M", ModifierLayer::base, &empty, true, A::none}, // the token must be exactly "m"
        {"n", ModifierLayer::base, &empty, true, A::none},
        {"m", ModifierLayer::base, &bindsM, true, A::none},
        {"m", ModifierLayer::shift, &bindsM, true, A::jumpToNextMarker},
        {"m", ModifierLayer::shift, &shiftCodes, true, A::none},
        {"m", ModifierLayer::base, &shiftCodes, true, A::dropMarker},
    };
    for (const auto& c : cases)
        EXPECT_EQ(MarkerKeyFallback::action(c.token, c.layer, *c.profile, c.enabled), c.expected)
            << c.token << " " << toString(c.layer);
}

TEST(MarkerKeyFallback, MonitorAndEndKey) {
    using A = MarkerKeyFallback::Action;
    const auto bindsM = profileWith({bind(ModifierLayer::base, "m")});
    const auto bindsEnd = profileWith({bind(ModifierLayer::base, "end")});
    const auto empty = profileWith({});
    // Not armed: the palette cannot claim the key.
    EXPECT_EQ(MarkerKeyFallback::monitorAction(false, false, bindsM, true, false), A::dropMarker);
    EXPECT_EQ(MarkerKeyFallback::monitorAction(true, false, bindsM, true, false), A::jumpToNextMarker);
    // Armed: the palette rules apply.
    EXPECT_EQ(MarkerKeyFallback::monitorAction(false, true, bindsM, true, false), A::none);
    EXPECT_EQ(MarkerKeyFallback::monitorAction(true, true, bindsM, true, false), A::jumpToNextMarker);
    EXPECT_EQ(MarkerKeyFallback::monitorAction(false, true, empty, true, true), A::none) << "editor open";
    EXPECT_EQ(MarkerKeyFallback::monitorAction(false, false, empty, false, false), A::none) << "keys off";

    EXPECT_EQ(MarkerKeyFallback::endKeyMonitorAction(true, bindsEnd, true, false), A::none);
    EXPECT_EQ(MarkerKeyFallback::endKeyMonitorAction(false, bindsEnd, true, false), A::dropMarker);
    EXPECT_EQ(MarkerKeyFallback::endKeyMonitorAction(true, empty, true, false), A::dropMarker);
    EXPECT_EQ(MarkerKeyFallback::endKeyMonitorAction(true, empty, true, true), A::none);
    EXPECT_EQ(MarkerKeyFallback::endKeyMonitorAction(false, empty, false, false), A::none);
}

TEST(SegmentKeyFallback, InAndOutKeys) {
    using A = SegmentKeyFallback::Action;
    const auto empty = profileWith({});
    const auto bindsI = profileWith({bind(ModifierLayer::base, "i")});
    EXPECT_EQ(SegmentKeyFallback::action("i", ModifierLayer::base, empty, true), A::markIn);
    EXPECT_EQ(SegmentKeyFallback::action("o", ModifierLayer::base, empty, true), A::markOut);
    EXPECT_EQ(SegmentKeyFallback::action("o", ModifierLayer::shift, empty, true), A::none);
    EXPECT_EQ(SegmentKeyFallback::action("i", ModifierLayer::base, bindsI, true), A::none);
    EXPECT_EQ(SegmentKeyFallback::action("o", ModifierLayer::base, bindsI, true), A::markOut);
    EXPECT_EQ(SegmentKeyFallback::action("x", ModifierLayer::base, empty, true), A::none);
    EXPECT_EQ(SegmentKeyFallback::action("i", ModifierLayer::base, empty, false), A::none);

    for (bool armed : {false, true})
        EXPECT_EQ(SegmentKeyFallback::monitorAction("i", true, armed, empty, true, false), A::none)
            << "shift held";
    EXPECT_EQ(SegmentKeyFallback::monitorAction("i", false, false, bindsI, true, false), A::markIn);
    EXPECT_EQ(SegmentKeyFallback::monitorAction("i", false, true, bindsI, true, false), A::none);
    EXPECT_EQ(SegmentKeyFallback::monitorAction("o", false, true, bindsI, true, false), A::markOut);
    EXPECT_EQ(SegmentKeyFallback::monitorAction("o", false, false, empty, true, true), A::none)
        << "editor open";
}

TEST(MarkerAutoOpenPolicy, FirstClaimHolds) {
    EXPECT_TRUE(MarkerAutoOpenPolicy::mayClaim(std::nullopt, "b"));
    EXPECT_FALSE(MarkerAutoOpenPolicy::mayClaim(std::string_view("a"), "b"));
    EXPECT_FALSE(MarkerAutoOpenPolicy::mayClaim(std::string_view("a"), "a"));
}

TEST(ScrubSnap, NearestWithTiesToTheEarlier) {
    const std::vector<std::int64_t> c{100, 200};
    EXPECT_EQ(ScrubSnap::nearest(c, 150), 100);
    EXPECT_EQ(ScrubSnap::nearest(c, 151), 200);
    EXPECT_EQ(ScrubSnap::nearest(c, 50), 100);
    EXPECT_EQ(ScrubSnap::nearest(c, 250), 200);
    EXPECT_EQ(ScrubSnap::nearest(c, 200), 200);
    EXPECT_FALSE(ScrubSnap::nearest({}, 5));
    const std::vector<std::int64_t> extremes{std::numeric_limits<std::int64_t>::min(),
                                             std::numeric_limits<std::int64_t>::max()};
    EXPECT_EQ(ScrubSnap::nearest(extremes, -1), std::numeric_limits<std::int64_t>::min());
    EXPECT_EQ(ScrubSnap::nearest(extremes, 1), std::numeric_limits<std::int64_t>::max());
}

TEST(MarkerPinGeometry, TimeAndPosition) {
    EXPECT_DOUBLE_EQ(MarkerPinGeometry::x(2500, 10000, 400), 100);
    EXPECT_DOUBLE_EQ(MarkerPinGeometry::x(20000, 10000, 400), 400);
    EXPECT_DOUBLE_EQ(MarkerPinGeometry::x(-1, 10000, 400), 0);
    EXPECT_DOUBLE_EQ(MarkerPinGeometry::x(5, 0, 400), 0);
    EXPECT_EQ(MarkerPinGeometry::tMs(100, 10000, 400), 2500);
    EXPECT_EQ(MarkerPinGeometry::tMs(0.02, 10, 400), 0);
    EXPECT_EQ(MarkerPinGeometry::tMs(20, 10, 400), 1) << "0.5 ms rounds away from zero";
    EXPECT_EQ(MarkerPinGeometry::tMs(900, 10000, 400), 10000);
    EXPECT_EQ(MarkerPinGeometry::tMs(std::nan(""), 10000, 400), 0);
    EXPECT_EQ(MarkerPinGeometry::tMs(100, 10000, 0), 0);
}

TEST(ScrubFraction, MarkMagnetThenFrameGrid) {
    // 600-point strip of a 60,000 ms clip: one point is 100 ms, the 6-point magnet reaches 600 ms.
    const double frame = *ScrubFraction::frameDurationMs(25.0);
    EXPECT_DOUBLE_EQ(frame, 40);
    const double x = 300; // t = 30,000 ms
    const std::vector<std::int64_t> near{30'600};
    const std::vector<std::int64_t> far{30'700};
    EXPECT_DOUBLE_EQ(ScrubFraction::fraction(x, 600, 60'000, near, true, frame, 6), 30'600.0 / 60'000);
    EXPECT_DOUBLE_EQ(ScrubFraction::fraction(x + 0.51, 600, 60'000, far, true, frame, 6), 30'040.0 / 60'000)
        << "30,051 ms goes to the nearest 40 ms frame";
    EXPECT_DOUBLE_EQ(ScrubFraction::fraction(x, 600, 60'000, far, true, std::nullopt, 6), 30'700.0 / 60'000)
        << "without a frame duration the nearest mark wins at any distance";
    EXPECT_DOUBLE_EQ(ScrubFraction::fraction(x, 600, 60'000, {}, true, std::nullopt, 6), 0.5);
    EXPECT_DOUBLE_EQ(ScrubFraction::fraction(x + 0.51, 600, 60'000, near, false, frame, 6), 300.51 / 600);
    EXPECT_DOUBLE_EQ(ScrubFraction::fraction(-5, 600, 60'000, {}, false, std::nullopt, 6), 0);
    EXPECT_DOUBLE_EQ(ScrubFraction::fraction(700, 600, 60'000, {}, false, std::nullopt, 6), 1);
    EXPECT_DOUBLE_EQ(ScrubFraction::fraction(10, 0, 60'000, {}, true, frame, 6), 0);
    EXPECT_DOUBLE_EQ(ScrubFraction::fraction(599.9, 600, 60'000, {}, true, frame, 6), 1)
        << "grid clamps to the clip";

    EXPECT_FALSE(ScrubFraction::frameDurationMs(std::nullopt));
    EXPECT_FALSE(ScrubFraction::frameDurationMs(0.0));
    EXPECT_FALSE(ScrubFraction::frameDurationMs(std::numeric_limits<double>::infinity()));
    EXPECT_TRUE(ScrubSurfacePrecedence::overlayAcceptsPointerEvents(false, false));
    EXPECT_FALSE(ScrubSurfacePrecedence::overlayAcceptsPointerEvents(true, false));
    EXPECT_FALSE(ScrubSurfacePrecedence::overlayAcceptsPointerEvents(false, true));
}

TEST(MarqueeGeometry, FittedNormalisedAndBack) {
    // A 16:9 picture in a 400 × 400 container: letterbox bars above and below.
    const Size content{1920, 1080};
    const Size container{400, 400};
    const Rect fitted = MarqueeGeometry::fittedRect(content, container);
    EXPECT_DOUBLE_EQ(fitted.x, 0);
    EXPECT_DOUBLE_EQ(fitted.y, 87.5);
    EXPECT_DOUBLE_EQ(fitted.width, 400);
    EXPECT_DOUBLE_EQ(fitted.height, 225);
    EXPECT_EQ(MarqueeGeometry::fittedRect({0, 1080}, container), Rect{});

    EXPECT_FALSE(MarqueeGeometry::normalizedRect({10, 5, 100, 50}, content, container, 8))
        << "in the top bar";
    EXPECT_EQ(MarqueeGeometry::normalizedRect({0, 0, 400, 400}, content, container, 8), (Rect{0, 0, 1, 1}));
    EXPECT_FALSE(MarqueeGeometry::normalizedRect({10, 100, 5, 50}, content, container, 8)) << "too narrow";

    // Top-left quarter of the picture, dragged from bottom-right to top-left (negative size).
    const auto n = MarqueeGeometry::normalizedRect({200, 200, -200, -112.5}, content, container, 8);
    ASSERT_TRUE(n);
    EXPECT_DOUBLE_EQ(n->x, 0);
    EXPECT_DOUBLE_EQ(n->y, 0.5) << "y points up in the normalised space";
    EXPECT_DOUBLE_EQ(n->width, 0.5);
    EXPECT_DOUBLE_EQ(n->height, 0.5);

    const Rect drag{123.4, 150.2, 87.3, 60.9};
    const auto normalised = MarqueeGeometry::normalizedRect(drag, content, container, 8);
    ASSERT_TRUE(normalised);
    const Rect back = MarqueeGeometry::viewRect(*normalised, content, container);
    EXPECT_NEAR(back.x, drag.x, 1e-9);
    EXPECT_NEAR(back.y, drag.y, 1e-9);
    EXPECT_NEAR(back.width, drag.width, 1e-9);
    EXPECT_NEAR(back.height, drag.height, 1e-9);
}

} // namespace
