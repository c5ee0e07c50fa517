// A second process for the index tests.
//   lease <lock file> <host id> <host name> <heartbeat seconds>
//       acquires the lease and reports "acquired", "denied <name>" or "unavailable <reason>"; then
//       "release" on standard input releases it ("released"), "exit" leaves without releasing, and a
//       takeover seen by the heartbeat prints "lost <name>".
//   batch <index file> <batch size> <rounds>
//       opens the index, prints "ready", then writes the batches, printing "begin N" before and
//       "done N" after each.
#include "index/db/Database.h"
#include "index/lease/IndexLease.h"
#include "index/TestSchema.h"
#include "index/tables/clips/DatabaseAssets.h"

#include <chrono>
#include <cstdio>
#include <iostream>
#include <mutex>
#include <string>
#include <unistd.h>

using namespace quillon;

namespace {

std::mutex outputMutex;

void say(const std::string& line) {
    std::lock_guard guard(outputMutex);
    std::fputs((line + "\n").c_str(), stdout);
    std::fflush(stdout);
}

int leaseMode(char** argv) {
    const index::IndexLeaseIdentity identity{argv[3], argv[4], static_cast<std::int32_t>(::getpid())};
    const auto result = index::IndexLease::acquire(
        argv[2], identity, std::make_shared<index::DiskIndexLeaseFileSystem>(), {},
        std::chrono::milliseconds(50), std::chrono::duration<double>(std::stod(argv[5])),
        [](const std::optional<std::string>& holder) { say("lost " + holder.value_or("")); });
    if (const auto* denied = std::get_if<index::IndexLease::Denied>(&result)) {
        say("denied " + denied->holderName.value_or(""));
        return 0;
    }
    if (const auto* unavailable = std::get_if<index::IndexLease::Unavailable>(&result)) {
        say("unavailable " + unavailable->reason);
        return 0;
    }
    auto lease = std::get<index::IndexLease::Acquired>(result).lease;
    say("acquired");
    std::string command;
    while (std::getline(std::cin, command)) {
        if (command == "release") {
            lease->release();
            say("released");
        } else if (command == "exit") {
            std::fflush(stdout);
            ::_exit(0); // as a crash: no release, no disposal
        }
    }
    return 0;
}

int batchMode(char** argv) {
    const std::size_t batchSize = std::stoul(argv[3]);
    const int rounds = std::stoi(argv[4]);
    index::Database db(argv[2], index::Database::Options{});
    db.runMigrations(index::testing::clipTableMigrations());
    say("ready");
    for (int round = 0; round < rounds; ++round) {
        std::vector<core::MediaAsset> batch;
        batch.reserve(batchSize);
        for (std::size_t i = 0; i < batchSize; ++i) {
            const std::string path = "/vol/r" + std::to_string(round) + "/clip" + std::to_string(i) + ".mov";
            batch.emplace_back(core::AssetID(path), path, core::MediaKind::video,
                               static_cast<std::int64_t>(i), std::nullopt, std::chrono::system_clock::now());
        }
        say("begin " + std::to_string(round));
        index::DatabaseAssets(db).upsertBatch(batch, std::chrono::system_clock::now());
        say("done " + std::to_string(round));
    }
    return 0;
}

} // namespace

int main(int argc, char** argv) {
    const std::string mode = argc > 1 ? argv[1] : "";
    if (mode == "lease" && argc == 6) return leaseMode(argv);
    if (mode == "batch" && argc == 5) return batchMode(argv);
    std::fprintf(stderr, "usage: index_test_helper lease|batch ...\n");
    return 2;
}
