#include "core/palette/StandardProperty.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <regex>
#include <set>
#include <vector>

using namespace quillon::core;
namespace SP = quillon::core::StandardProperty;

namespace {

template <std::size_t N> std::vector<std::string> list(const std::array<std::string_view, N>& values) {
    return {values.begin(), values.end()};
}

const std::vector<std::string_view> kAllNames{
    SP::good,           SP::shotSize,     SP::cameraAngle,
    SP::cameraMove,     SP::logComment,   SP::shotLocation,
    SP::cameraLabel,    SP::scene,        SP::shotName,
    SP::shotNumber,     SP::takeNumber,   SP::subject,
    SP::description,    SP::rights,       SP::language,
    SP::rating,         SP::label,        SP::digitalSourceType,
    SP::genre,          SP::visualColour, SP::personHeard,
    SP::contentWarning, SP::sceneCode,    SP::assetType,
    SP::usageTerms,     SP::credit,       SP::source,
};

TEST(StandardProperty, NamesAreDistinctQualifiedXmpNames) {
    ASSERT_EQ(kAllNames.size(), 27u);
    EXPECT_EQ(std::set<std::string_view>(kAllNames.begin(), kAllNames.end()).size(), 27u);

    // Every name but the PBCore asset type carries a known schema prefix.
    const std::regex qualified("^(xmpDM|dc|xmp|Iptc4xmpExt|Iptc4xmpCore|xmpRights|photoshop):[A-Za-z]+$");
    for (std::string_view name : kAllNames) {
        if (name == SP::assetType) continue;
        EXPECT_TRUE(std::regex_match(std::string(name), qualified)) << name;
    }
    EXPECT_EQ(SP::assetType, "pbcoreAssetType");

    struct Case {
        std::string_view constant;
        std::string_view expected;
    };
    for (const Case& c : std::vector<Case>{
             {SP::good, "xmpDM:good"},
             {SP::shotName, "xmpDM:shotName"},
             {SP::rating, "xmp:Rating"},
             {SP::label, "xmp:Label"},
             {SP::visualColour, "Iptc4xmpExt:VisualColour"},
             {SP::sceneCode, "Iptc4xmpCore:Scene"},
             {SP::usageTerms, "xmpRights:UsageTerms"},
             {SP::credit, "photoshop:Credit"},
         })
        EXPECT_EQ(c.constant, c.expected);
}

TEST(StandardProperty, VocabulariesKeepTheirPublishedSpellingAndOrder) {
    EXPECT_EQ(list(SP::shotSizeOptions),
              (std::vector<std::string>{"EWS", "WS", "MWS", "MS", "MCU", "CU", "ECU"}));
    EXPECT_EQ(list(SP::cameraDesignationOptions),
              (std::vector<std::string>{"ACAM", "BCAM", "CCAM", "Gimbal", "Sticks", "Handheld"}));
    EXPECT_EQ(list(SP::timeOfDayOptions),
              (std::vector<std::string>{"day", "night scene", "golden-hour", "blue-hour"}));
    EXPECT_EQ(list(SP::interiorExteriorOptions),
              (std::vector<std::string>{"interior view", "exterior view"}));
    EXPECT_EQ(list(SP::visualColourOptions), (std::vector<std::string>{"colour", "black and white"}));

    EXPECT_EQ(SP::cameraAngleOptions[4], "Birds Eye Shot"); // no apostrophe
    EXPECT_EQ(SP::cameraAngleOptions.back(), "Reaction Shot");
    EXPECT_EQ(SP::cameraMoveOptions.front(), "Aerial");
    EXPECT_EQ(SP::cameraMoveOptions.back(), "Zoom Out");
    EXPECT_TRUE(std::is_sorted(SP::cameraMoveOptions.begin(), SP::cameraMoveOptions.end()));
    EXPECT_EQ(SP::assetTypeOptions[9], "Raw Footage");
    EXPECT_EQ(SP::assetTypeOptions.back(), "Web Exclusive");
    EXPECT_EQ(SP::digitalSourceTypeOptions.front(), "digitalCapture");
    EXPECT_EQ(SP::digitalSourceTypeOptions.back(), "trainedAlgorithmicMedia");

    // "Handheld" is both a camera move and a rig designation; the lists stay separate.
    auto contains = [](const auto& values, std::string_view v) {
        return std::find(values.begin(), values.end(), v) != values.end();
    };
    EXPECT_TRUE(contains(SP::cameraMoveOptions, "Handheld"));
    EXPECT_TRUE(contains(SP::cameraDesignationOptions, "Handheld"));

    // No vocabulary holds a value twice.
    auto distinct = [](const auto& values) {
        return std::set<std::string_view>(values.begin(), values.end()).size() == values.size();
    };
    EXPECT_TRUE(distinct(SP::cameraAngleOptions));
    EXPECT_TRUE(distinct(SP::cameraMoveOptions));
    EXPECT_TRUE(distinct(SP::assetTypeOptions));
    EXPECT_TRUE(distinct(SP::digitalSourceTypeOptions));

    EXPECT_EQ(SP::cameraMoveJoiner, "+");
}

TEST(StandardProperty, SynonymTablesMapOntoTheirVocabularies) {
    struct Table {
        const SP::SynonymTable& table;
        std::vector<std::string> vocabulary;
    };
    for (const Table& t : {Table{SP::shotSizeSynonyms(), list(SP::shotSizeOptions)},
                           Table{SP::cameraDesignationSynonyms(), list(SP::cameraDesignationOptions)}}) {
        ASSERT_EQ(t.table.size(), t.vocabulary.size());
        std::set<std::string> seen;
        for (const auto& [canonical, forms] : t.table) {
            EXPECT_NE(std::find(t.vocabulary.begin(), t.vocabulary.end(), canonical), t.vocabulary.end())
                << canonical;
            EXPECT_FALSE(forms.empty()) << canonical;
            for (const auto& form : forms) {
                std::string lower = form;
                std::transform(lower.begin(), lower.end(), lower.begin(),
                               [](unsigned char c) { return std::tolower(c); });
                EXPECT_EQ(form, lower) << canonical;
                EXPECT_TRUE(seen.insert(form).second) << "synonym used twice: " << form;
            }
        }
    }

    EXPECT_EQ(SP::shotSizeSynonyms().at("EWS"),
              (std::vector<std::string>{"extreme wide", "extreme wide shot", "very wide", "vws"}));
    EXPECT_EQ(SP::shotSizeSynonyms().at("ECU").back(), "macro");
    EXPECT_EQ(SP::cameraDesignationSynonyms().at("Handheld"),
              (std::vector<std::string>{"hand held", "hand-held", "hh"}));

    // Single letters are synonyms only of the three camera letters.
    std::vector<std::pair<std::string, std::string>> singles;
    for (const SP::SynonymTable* table : {&SP::shotSizeSynonyms(), &SP::cameraDesignationSynonyms()})
        for (const auto& [canonical, forms] : *table)
            for (const auto& form : forms)
                if (form.size() == 1) singles.emplace_back(form, canonical);
    EXPECT_EQ(singles, (std::vector<std::pair<std::string, std::string>>{
                           {"a", "ACAM"}, {"b", "BCAM"}, {"c", "CCAM"}}));
}

} // namespace
