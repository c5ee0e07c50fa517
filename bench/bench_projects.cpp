// Listing, reading and merging 500 projects of 1,000 members each, against python3's json.load over the
// same files in the same run. Prints "RATIO projects_read_vs_python <ours/peer>".
#include "core/projects/ClipProject.h"
#include "core/projects/FractionalOrder.h"
#include "core/platform/ProcessRunner.h"
#include "core/projects/ProjectStore.h"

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

constexpr int kProjects = 500;
constexpr int kMembers = 1000;
constexpr int kRounds = 3;

double secondsSince(std::chrono::steady_clock::time_point start) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

template <class F> double bestOf(F&& f) {
    double best = 1e300;
    for (int i = 0; i < kRounds; ++i) {
        const auto start = std::chrono::steady_clock::now();
        f();
        best = std::min(best, secondsSince(start));
    }
    return best;
}

ClipProject makeProject(int index) {
    char id[64];
    std::snprintf(id, sizeof id, "bench-%04d-0000-4000-8000-000000000000", index);
    ClipProject p(ClipProject::Init{.id = id,
                                    .name = "Project " + std::to_string(index),
                                    .createdAt = unixTime(1700000000.5),
                                    .updatedAt = unixTime(1700000100.25)});
    std::optional<std::string> key;
    for (int m = 0; m < kMembers; ++m) {
        key = FractionalOrder::append(key ? std::optional<std::string_view>(*key) : std::nullopt);
        const std::string mid = std::string(id).substr(0, 10) + "-m" + std::to_string(m);
        p.members.emplace_back(mid, "xxh3:" + std::to_string(index * kMembers + m),
                               "/media/user/CARD_A/DCIM/100MEDIA/C" + std::to_string(m) + ".MP4", *key,
                               m % 7 == 0 ? std::optional<std::string>("keeper, wide shot") : std::nullopt,
                               std::nullopt, false, unixTime(1700000000.125 + m),
                               unixTime(1700000050.75 + m));
    }
    return p;
}

// Another copy: a tenth of the members edited later, fifty added, a rename.
ClipProject editedCopy(const ClipProject& p) {
    ClipProject q = p;
    for (std::size_t i = 0; i < q.members.size(); i += 10) {
        q.members[i].note = "edited elsewhere";
        q.members[i].updatedAt = unixTime(1700009999.5);
    }
    for (int m = 0; m < 50; ++m)
        q.members.emplace_back(p.id.substr(0, 10) + "-new" + std::to_string(m), std::nullopt, "/x/new.mov",
                               FractionalOrder::append(q.members.back().orderKey), std::nullopt, std::nullopt,
                               false, unixTime(1700009999.5), unixTime(1700009999.5));
    q.name = "Renamed";
    q.fieldClocks = ClipProject::stampedFieldClocks(p, q, unixTime(1700009999.5));
    q.updatedAt = unixTime(1700009999.5);
    return q;
}

} // namespace

int main() {
    const fs::path dir = fs::temp_directory_path() / ("quillon-bench-projects-" + std::to_string(::getpid()));
    fs::create_directories(dir);
    int status = 0;
    try {
        ProjectStore store(dir);
        std::vector<ClipProject> projects;
        projects.reserve(kProjects);
        std::uintmax_t bytes = 0;
        for (int i = 0; i < kProjects; ++i) {
            projects.push_back(store.upsert(makeProject(i)));
            bytes += fs::file_size(*store.home().url(projects.back().id));
        }
        std::printf("projects: %d files of %d members, %.1f MB under %s\n", kProjects, kMembers, bytes / 1e6,
                    store.directory().c_str());

        std::size_t listed = 0;
        const double listTime = bestOf([&] { listed = store.list().size(); });
        std::size_t readMembers = 0;
        const double readTime = bestOf([&] {
            readMembers = 0;
            for (const auto& p : projects)
                readMembers += store.read(p.id)->members.size();
        });

        std::vector<ClipProject> incoming;
        for (const auto& p : projects)
            incoming.push_back(editedCopy(p));
        std::size_t mergedMembers = 0;
        const double mergeTime = bestOf([&] {
            mergedMembers = 0;
            for (int i = 0; i < kProjects; ++i)
                mergedMembers += ClipProject::merged(projects[static_cast<std::size_t>(i)],
                                                     incoming[static_cast<std::size_t>(i)])
                                     .members.size();
        });
        const double selfMergeTime = bestOf([&] {
            for (const auto& p : projects)
                (void)ClipProject::merged(p, p);
        });

        // The peer: python3 loading the same files with json.load, timed inside the interpreter.
        const std::string script = "import glob, json, sys, time\n"
                                   "files = sorted(glob.glob(sys.argv[1] + '/*.json'))\n"
                                   "best = 1e300\n"
                                   "for _ in range(" +
                                   std::to_string(kRounds) +
                                   "):\n"
                                   "    t = time.perf_counter()\n"
                                   "    n = 0\n"
                                   "    for f in files:\n"
                                   "        with open(f, 'rb') as h:\n"
                                   "            n += len(json.load(h)['members'])\n"
                                   "    best = min(best, time.perf_counter() - t)\n"
                                   "print(best, n)\n";
        const auto python = ProcessRunner::run("/usr/bin/python3", {"-c", script, store.directory().string()},
                                               ProcessRunner::DeadlineSeconds{600});
        double pythonTime = 0;
        long pythonMembers = 0;
        if (python.status != 0 ||
            std::sscanf(python.stdout.c_str(), "%lf %ld", &pythonTime, &pythonMembers) != 2) {
            std::fprintf(stderr, "python3 peer failed: %s\n", python.stderrLastLine().c_str());
            status = 1;
        }

        std::printf("list():   %zu projects in %.3f s (%.1f ms per project)\n", listed, listTime,
                    listTime * 1e3 / static_cast<double>(listed));
        std::printf("read(id): %zu members in %.3f s (%.1f MB/s)\n", readMembers, readTime,
                    bytes / 1e6 / readTime);
        std::printf("merged(): %d pairs, %zu members in %.3f s (%.2f ms per pair)\n", kProjects,
                    mergedMembers, mergeTime, mergeTime * 1e3 / kProjects);
        std::printf("merged(p, p): %.3f s\n", selfMergeTime);
        if (pythonTime > 0) {
            std::printf("python3 json.load: %ld members in %.3f s\n", pythonMembers, pythonTime);
            std::printf("RATIO projects_read_vs_python %.3f\n", readTime / pythonTime);
            std::printf("RATIO projects_list_vs_python %.3f\n", listTime / pythonTime);
        }
    } catch (const std::exception& e) {
        std::fprintf(stderr, "bench failed: %s\n", e.what());
        status = 1;
    }
    std::error_code ec;
    fs::remove_all(dir, ec);
    return status;
}
