#pragma once

#include "core/media/KeelsonModel.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace quillon::app::test {

// A shared-storage model that records what is posted and serves fixed assertions.
class RecordingKeelson : public core::KeelsonModel {
public:
    struct Post {
        std::string namespace_;
        std::optional<core::KSAssertionValue> value;
        std::string path;
        bool operator==(const Post&) const = default;
    };

    std::string preferredProxyKind(const std::filesystem::path&) override { return "proxy"; }
    std::optional<std::filesystem::path> readyBlobURL(const std::filesystem::path&, const std::string&,
                                                      bool) override {
        return std::nullopt;
    }
    std::optional<std::string> proxyCodecString(const std::filesystem::path&, const std::string&) override {
        return std::nullopt;
    }
    std::optional<std::map<std::string, std::string>>
    derivativeProducers(const std::filesystem::path&) override {
        return std::nullopt;
    }
    void offerProxyContribution(const std::filesystem::path&, const std::filesystem::path&) override {}

    bool assertionsAvailable(const std::filesystem::path&) override { return available; }
    std::vector<core::KSAssertion> assertions(const std::filesystem::path&) override {
        std::lock_guard lock(mutex);
        ++reads;
        return served;
    }
    bool postAssertion(const std::string& space, const std::string& key,
                       const std::optional<core::KSAssertionValue>& value,
                       const std::filesystem::path& url) override {
        std::lock_guard lock(mutex);
        EXPECT_EQ(key, "value");
        posts.push_back({space, value, url.string()});
        return true;
    }
    std::vector<Post> takePosts() {
        std::lock_guard lock(mutex);
        return std::exchange(posts, {});
    }

    std::mutex mutex;
    bool available = true;
    std::vector<core::KSAssertion> served;
    std::vector<Post> posts;
    int reads = 0;
};

// A server's assertion about a clip.
inline core::KSAssertion assertion(std::string space, std::optional<core::KSAssertionValue> value,
                                   std::string key = "value") {
    return {std::move(space), std::move(key), std::move(value), "someone", "2026-01-01T00:00:00Z"};
}

} // namespace quillon::app::test
