// Whole-file XXH3-64 and XXH64 and the media fingerprint against xxhsum on one large cached file.
// Usage: bench_hash [size in MiB, default 1024] [repetitions, default 5]
#include "core/media/MediaFingerprinter.h"
#include "core/media/XXH3.h"
#include "core/media/XXHash.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <random>
#include <string>
#include <vector>

extern char** environ;

namespace fs = std::filesystem;
using namespace quillon::core;

namespace {

double secondsOf(const std::function<void()>& work) {
    const auto start = std::chrono::steady_clock::now();
    work();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// Runs a program with its output discarded; the exit status.
int run(const std::vector<std::string>& argv) {
    std::vector<char*> args;
    for (const auto& a : argv)
        args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    pid_t pid = 0;
    const int spawned = posix_spawnp(&pid, args[0], &actions, nullptr, args.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (spawned != 0) return -1;
    int status = 0;
    while (waitpid(pid, &status, 0) < 0) {
    }
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

std::string firstLineOf(const std::string& command) {
    std::string out;
    if (FILE* pipe = ::popen(command.c_str(), "r")) {
        char buffer[512];
        if (std::fgets(buffer, sizeof buffer, pipe)) out = buffer;
        ::pclose(pipe);
    }
    return out;
}

} // namespace

int main(int argc, char** argv) {
    const std::size_t mib = argc > 1 ? std::strtoul(argv[1], nullptr, 10) : 1024;
    const int repetitions = argc > 2 ? std::atoi(argv[2]) : 5;
    if (run({"xxhsum", "-V"}) != 0) {
        std::fprintf(stderr, "xxhsum is not installed (apt install xxhash)\n");
        return 1;
    }

    std::string pattern = (fs::temp_directory_path() / "quillon-bench-hash-XXXXXX").string();
    if (!::mkdtemp(pattern.data())) return 1;
    const fs::path dir = pattern;
    const fs::path file = dir / "large.bin";
    {
        std::mt19937_64 rng(1);
        std::vector<std::uint64_t> block((1 << 20) / 8);
        std::ofstream out(file, std::ios::binary);
        for (std::size_t i = 0; i < mib; ++i) {
            for (auto& w : block)
                w = rng();
            out.write(reinterpret_cast<const char*>(block.data()),
                      static_cast<std::streamsize>(block.size() * 8));
        }
    }
    const double bytes = static_cast<double>(mib) * 1048576.0;
    std::printf("file: %zu MiB, best of %d runs each\n", mib, repetitions);

    // Warm the page cache, and check that both sides agree.
    const std::uint64_t h3 = XXH3::hashFile(file);
    const std::uint64_t h64 = XXHash::xxh64File(file);
    const std::string peer3 = firstLineOf("xxhsum -H3 '" + file.string() + "' 2>/dev/null");
    const std::string peer64 = firstLineOf("xxhsum -H1 '" + file.string() + "' 2>/dev/null");
    if (peer3.find(XXHash::hex64BE(h3)) == std::string::npos ||
        peer64.find(XXHash::hex64BE(h64)) == std::string::npos) {
        std::fprintf(stderr, "hash mismatch: ours %s %s, xxhsum %s / %s\n", XXHash::hex64BE(h3).c_str(),
                     XXHash::hex64BE(h64).c_str(), peer3.c_str(), peer64.c_str());
        fs::remove_all(dir);
        return 1;
    }

    // Ours and the peer take turns, so a change in machine load affects both alike; the best run counts.
    volatile std::uint64_t sink = 0;
    double ours3 = 1e300, peerTime3 = 1e300, ours64 = 1e300, peerTime64 = 1e300, fingerprint = 1e300;
    for (int i = 0; i < repetitions; ++i) {
        ours3 = std::min(ours3, secondsOf([&] { sink = sink + XXH3::hashFile(file); }));
        peerTime3 = std::min(peerTime3, secondsOf([&] { run({"xxhsum", "-H3", file.string()}); }));
        ours64 = std::min(ours64, secondsOf([&] { sink = sink + XXHash::xxh64File(file); }));
        peerTime64 = std::min(peerTime64, secondsOf([&] { run({"xxhsum", "-H1", file.string()}); }));
        for (int k = 0; k < 20; ++k)
            fingerprint = std::min(fingerprint, secondsOf([&] {
                                       sink = sink + static_cast<std::uint64_t>(
                                                         MediaFingerprinter::fingerprint(file).size);
                                   }));
    }

    auto rate = [&](double seconds) { return bytes / seconds / 1e9; };
    std::printf("XXH3-64  ours   %.3f s  %.2f GB/s\n", ours3, rate(ours3));
    std::printf("XXH3-64  xxhsum %.3f s  %.2f GB/s\n", peerTime3, rate(peerTime3));
    std::printf("XXH64    ours   %.3f s  %.2f GB/s\n", ours64, rate(ours64));
    std::printf("XXH64    xxhsum %.3f s  %.2f GB/s\n", peerTime64, rate(peerTime64));
    std::printf("fingerprint (beginMiddleEnd) %.6f s\n", fingerprint);
    std::printf("RATIO xxh3_vs_xxhsum %.3f\n", ours3 / peerTime3);
    std::printf("RATIO xxh64_vs_xxhsum %.3f\n", ours64 / peerTime64);
    std::printf("RATIO fingerprint_vs_xxhsum %.5f\n", fingerprint / peerTime64);

    fs::remove_all(dir);
    return 0;
}
