#include "core/diagnostics/DiagnosticsKnobSnapshot.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

namespace quillon::core {
namespace {

using nlohmann::json;

TEST(DiagnosticsKnobSnapshot, RendersValuesByKind) {
    const std::pair<json, std::string> cases[] = {
        {json(true), "true"},
        {json(false), "false"},
        {json(30), "30"},
        {json(-2), "-2"},
        {json(0.25), "0.25"},
        {json(30.0), "30"},
        {json("grid"), "grid"},
        {json::array({1}), "[1 item]"},
        {json::array({1, 2, 3}), "[3 items]"},
        {json::array(), "[0 items]"},
        {json::object(), "{0 entries}"},
        {json{{"a", 1}}, "{1 entry}"},
        {json::binary({1, 2, 3, 4}), "(4-byte blob)"},
        {json(nullptr), "(null)"},
    };
    for (const auto& [value, text] : cases) EXPECT_EQ(DiagnosticsKnobSnapshot::render(value), text) << value.dump();
}

TEST(DiagnosticsKnobSnapshot, UrlUserInfoIsMasked) {
    const std::pair<std::string, std::string> cases[] = {
        {"http://user:token@host:8080/v1?x=1", "http://***@host:8080/v1?x=1"},
        {"https://ab%40c:p@ss@reasoner.local", "https://***@reasoner.local"},
        {"http://user@host", "http://***@host"},
        {"http://host/path@v2", "http://host/path@v2"},
        {"http://localhost:1234/v1", "http://localhost:1234/v1"},
        {"me@example.com", "me@example.com"},
        {"see http://user:pw@host", "see http://user:pw@host"}, // not a URL as a whole
    };
    for (const auto& [value, text] : cases) EXPECT_EQ(DiagnosticsKnobSnapshot::render(json(value)), text) << value;
}

TEST(DiagnosticsKnobSnapshot, SecretLikeKeysInAnyCaseAreLeftOut) {
    for (const char* key : {"Quillon.openRouterAPIKey", "Quillon.api_key", "Quillon.Api-Key", "Quillon.AccessKeyID",
                            "Quillon.access_key", "Quillon.privateKeyPath", "Quillon.clientSecret",
                            "Quillon.syncTOKEN", "Quillon.Password", "Quillon.passphraseHint",
                            "Quillon.credentialStore", "Quillon.bearerHeader", "Quillon.keychainItem"})
        EXPECT_TRUE(DiagnosticsKnobSnapshot::isSecretLike(key)) << key;
    EXPECT_FALSE(DiagnosticsKnobSnapshot::isSecretLike("Quillon.keyboardLayer"));
    const json defaults = {{"Quillon.SyncToken", "abc"}, {"Quillon.autoPlay", true}};
    EXPECT_EQ(DiagnosticsKnobSnapshot::snapshot(defaults), (std::map<std::string, std::string>{{"Quillon.autoPlay", "true"}}));
}

TEST(DiagnosticsKnobSnapshot, ReportKeepsOnlyOwnKeysSortedByCodePoint) {
    const json defaults = {
        {"logRename.template", "{reel}_{n}"},
        {"Quillon.zoom", 2},
        {"Quillon.Zoom", 1},
        {"AppleLanguages", json::array({"en"})},
        {"quillon.lower", true},
        {"Quillon.localReasonerEndpoint", "http://me:s3cret@10.0.0.2:8080/v1"},
    };
    EXPECT_EQ(DiagnosticsKnobSnapshot::reportText(defaults), "Quillon.Zoom = 1\n"
                                                             "Quillon.localReasonerEndpoint = http://***@10.0.0.2:8080/v1\n"
                                                             "Quillon.zoom = 2\n"
                                                             "logRename.template = {reel}_{n}");
    EXPECT_EQ(DiagnosticsKnobSnapshot::reportText(json::object()), "");
}

} // namespace
} // namespace quillon::core
