// A streaming folder scan with the application's worker count against `find -type f -printf` on the
// same generated tree (100,000 files in 1,000 folders), warm cache.
// Usage: bench_scan [benchmark flags]
#include "BenchSupport.h"
#include "core/scan/AssetScanner.h"

#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

namespace fs = std::filesystem;
using namespace quillon::core;

namespace {

constexpr int kFolders = 1000;
constexpr int kFilesPerFolder = 100;

fs::path gTree;
double gBestScan = 1e300;
double gBestFind = 1e300;

// Ten top folders of a hundred folders each, a hundred small clips in each of those.
void makeTree(const fs::path& root) {
    const std::string payload(512, 'q');
    for (int d = 0; d < kFolders; ++d) {
        const fs::path folder = root / ("day" + std::to_string(d / 100)) / ("card" + std::to_string(d));
        fs::create_directories(folder);
        for (int f = 0; f < kFilesPerFolder; ++f) {
            const fs::path file = folder / ("A" + std::to_string(d) + "C" + std::to_string(f) + ".mov");
            const int fd = ::open(file.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
            if (fd < 0) {
                std::perror(file.c_str());
                std::exit(1);
            }
            if (::write(fd, payload.data(), static_cast<std::size_t>(f) * 5) < 0) std::perror("write");
            ::close(fd);
        }
    }
}

std::size_t scanOnce() {
    auto stream =
        AssetScanner::scanStreaming(gTree, ScanOptions(false, false, ScanOptions::applicationDirectoryReads));
    std::size_t count = 0;
    for (auto batch = stream.nextBatch(); !batch.empty(); batch = stream.nextBatch())
        count += batch.size();
    return count;
}

int findOnce() {
    return quillon::bench::runProgram({"find", gTree.native(), "-type", "f", "-printf", "%s %T@\n"});
}

void BM_Scan(benchmark::State& state) {
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        const std::size_t count = scanOnce();
        const double seconds =
            std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        if (count != static_cast<std::size_t>(kFolders * kFilesPerFolder))
            state.SkipWithError("wrong record count");
        state.SetIterationTime(seconds);
        gBestScan = std::min(gBestScan, seconds);
    }
    state.SetItemsProcessed(state.iterations() * kFolders * kFilesPerFolder);
}

void BM_Find(benchmark::State& state) {
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        const int status = findOnce();
        const double seconds =
            std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        if (status != 0) state.SkipWithError("find failed");
        state.SetIterationTime(seconds);
        gBestFind = std::min(gBestFind, seconds);
    }
    state.SetItemsProcessed(state.iterations() * kFolders * kFilesPerFolder);
}

} // namespace

int main(int argc, char** argv) {
    std::string pattern = (fs::temp_directory_path() / "quillon-bench-scan-XXXXXX").string();
    if (!::mkdtemp(pattern.data())) {
        std::perror("mkdtemp");
        return 1;
    }
    gTree = pattern;
    makeTree(gTree);
    // Warm the cache with both walkers before timing.
    findOnce();
    scanOnce();

    benchmark::Initialize(&argc, argv);
    benchmark::RegisterBenchmark("scan/streaming", BM_Scan)
        ->UseManualTime()
        ->Iterations(10)
        ->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("scan/find", BM_Find)
        ->UseManualTime()
        ->Iterations(10)
        ->Unit(benchmark::kMillisecond);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();

    std::error_code ec;
    fs::remove_all(gTree, ec);
    if (gBestScan < 1e300 && gBestFind < 1e300 && gBestFind > 0)
        std::printf("RATIO scan_vs_find %.3f\n", gBestScan / gBestFind);
    return 0;
}
