#pragma once

#include "index/db/Database.h"
#include "index/IndexTestSupport.h"
#include "index/tables/clips/DatabaseAssets.h"
#include "index/tables/clips/DatabaseQuillJSON.h"
#include "index/tables/clips/DatabaseXMP.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace quillon::index::testing {

// Every file name in the folder, sorted.
inline std::vector<std::string> fileNames(const std::filesystem::path& folder) {
    std::vector<std::string> out;
    for (const auto& entry : std::filesystem::directory_iterator(folder))
        out.push_back(entry.path().filename().string());
    std::sort(out.begin(), out.end());
    return out;
}

// An index clock that stands at `seconds` since the epoch.
inline Database::Now fixedClock(double seconds) {
    return
        [seconds] { return Database::Clock::time_point(std::chrono::seconds(static_cast<long>(seconds))); };
}

// Writes the media file and indexes it as a clip; the clip's id.
inline core::AssetID indexMediaFile(Database& db, const std::filesystem::path& file,
                                    const std::string& bytes = "media") {
    writeBytes(file, bytes);
    DatabaseAssets(db).upsert(clip(file.string()), Database::Clock::now());
    return core::AssetID(file.string());
}

// A full in-memory index, with helpers that run and read SQL on it.
class IndexFixture : public ::testing::Test {
protected:
    // Opens and migrates the index; `now`, when given, is its clock.
    void openIndex(Database::Now now = {}) {
        db = std::make_shared<Database>(Database::inMemoryURL(),
                                        Database::Options{.inMemory = true, .now = std::move(now)});
        db->runMigrations();
    }

    void sql(const std::string& text) {
        testing::withConnection(*db, [&](sqlite3* c) { execute(c, text); });
    }

    DatabaseQuillJSON quill() { return DatabaseQuillJSON(*db); }
    DatabaseXMP xmp() { return DatabaseXMP(*db); }

    // Rows of one query as "c0|c1|...\n" text, NULL for a null column.
    std::string rows(const std::string& query) {
        return testing::withConnection(*db, [&](sqlite3* c) {
            Statement s(c, query);
            std::string out;
            while (s.step()) {
                for (int i = 0; i < sqlite3_column_count(s.get()); ++i)
                    out += (i ? "|" : "") + (s.isNull(i) ? std::string("NULL") : s.text(i));
                out += "\n";
            }
            return out;
        });
    }

    std::shared_ptr<Database> db;
};

// An index holding one clip whose media file lies in a folder of its own.
class MediaClipFixture : public IndexFixture {
protected:
    void openWithClip(const std::string& name, Database::Now now = {}) {
        openIndex(std::move(now));
        media = folder / name;
        id = indexMediaFile(*db, media);
    }

    TempDir folder;
    std::filesystem::path media;
    core::AssetID id;
};

} // namespace quillon::index::testing
