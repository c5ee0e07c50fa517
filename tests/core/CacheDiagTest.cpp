#include "core/diagnostics/CacheDiag.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace quillon::core {
namespace {

class CacheDiagTest : public ::testing::Test {
protected:
    void TearDown() override {
        CacheDiag::setEnabledOverride(std::nullopt);
        ::unsetenv("QUILLON_CACHE_DIAG");
    }
    // What emit() wrote to standard error, and what it answered.
    static std::pair<std::string, bool> emitted(const std::string& line) {
        ::testing::internal::CaptureStderr();
        const bool wrote = CacheDiag::emit(line);
        return {::testing::internal::GetCapturedStderr(), wrote};
    }
};

TEST_F(CacheDiagTest, SwitchedByTheVariableOrTheOverride) {
    ::unsetenv("QUILLON_CACHE_DIAG");
    EXPECT_EQ(emitted("a"), (std::pair<std::string, bool>{"", false}));
    ::setenv("QUILLON_CACHE_DIAG", "true", 1);
    EXPECT_EQ(emitted("b"), (std::pair<std::string, bool>{"", false}));
    ::setenv("QUILLON_CACHE_DIAG", "1", 1);
    EXPECT_EQ(emitted("c"), (std::pair<std::string, bool>{"c\n", true}));
    CacheDiag::setEnabledOverride(false);
    EXPECT_EQ(emitted("d"), (std::pair<std::string, bool>{"", false}));
    ::unsetenv("QUILLON_CACHE_DIAG");
    CacheDiag::setEnabledOverride(true);
    EXPECT_EQ(emitted("e"), (std::pair<std::string, bool>{"e\n", true}));
}

TEST_F(CacheDiagTest, LineLayouts) {
    const CacheDiag::Identity row{1024, 1700000000.5, "w=320"};
    const CacheDiag::Identity now{2048, 1700000001.0, "w=640"};
    EXPECT_EQ(CacheDiag::regenDespiteRowLine("thumbnail", "/media/A/a.mov", row, now,
                                             DerivativeCompletionMismatch::mtimeSubsecond, std::nullopt),
              "CACHE-DIAG REGEN-DESPITE-ROW kind=thumbnail mismatch=mtimeSubsecond path=/media/A/a.mov "
              "row(size=1024 mtime=1700000000.500000000 params=w=320) "
              "now(size=2048 mtime=1700000001.000000000 params=w=640) artifact_exists=unknown");
    EXPECT_EQ(CacheDiag::staleRowDroppedLine("waveform", "/p", row, now, DerivativeCompletionMismatch::size, true),
              "CACHE-DIAG IDENTITY-DRIFT-ROW-DROPPED kind=waveform mismatch=size path=/p "
              "row(size=1024 mtime=1700000000.500000000 params=w=320) "
              "now(size=2048 mtime=1700000001.000000000 params=w=640) artifact_exists=true");
    EXPECT_TRUE(CacheDiag::staleRowDroppedLine("k", "/p", row, now, DerivativeCompletionMismatch::params, false)
                    .ends_with("mismatch=params path=/p row(size=1024 mtime=1700000000.500000000 params=w=320) "
                               "now(size=2048 mtime=1700000001.000000000 params=w=640) artifact_exists=false"));
    EXPECT_EQ(CacheDiag::artifactMissingDroppedLine("filmstrip", "/media/A/a.mov", "abc.jpg"),
              "[cache-diag] ARTIFACT-MISSING-ROW-DROPPED kind=filmstrip artifact=abc.jpg path=/media/A/a.mov");
}

} // namespace
} // namespace quillon::core
