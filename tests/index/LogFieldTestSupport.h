#pragma once

#include "index/db/Database.h"
#include "index/IndexTestSupport.h"
#include "index/tables/clips/DatabaseAssets.h"
#include "index/tables/logging/DatabaseFieldReads.h"
#include "index/tables/logging/DatabaseFieldWrite.h"
#include "index/tables/logging/DatabaseLogFields.h"
#include "index/tables/logging/DatabaseNativeFields.h"
#include "index/tables/logging/DatabaseNativeProvenance.h"
#include "index/tables/logging/DatabaseSelectionReads.h"
#include "index/tables/logging/DatabaseUserScalars.h"

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <string>
#include <vector>

namespace quillon::index::testing {

inline core::FieldDef field(std::string key, core::FieldKind kind, std::int64_t order = 0) {
    core::FieldDef::Init init;
    init.key = std::move(key);
    init.kind = kind;
    init.order = order;
    return core::FieldDef(std::move(init));
}

inline core::LogSelectorProfile profileOf(std::vector<core::FieldDef> fields) {
    core::LogSelectorProfile::Init init;
    init.id = "p";
    init.name = "P";
    init.fields = std::move(fields);
    return core::LogSelectorProfile(std::move(init));
}

// A fresh full in-memory index with one clip and an index clock the test sets.
class LogFieldFixture : public ::testing::Test {
protected:
    using Clock = std::chrono::system_clock;

    void SetUp() override {
        db->runMigrations();
        DatabaseAssets(*db).upsert(clip(a.rawValue()), Clock::now());
        DatabaseAssets(*db).upsert(clip(b.rawValue()), Clock::now());
    }

    // Runs one statement with text bindings.
    void run(std::string_view sql, const std::vector<std::string>& texts = {}) {
        testing::withConnection(*db, [&](sqlite3* c) {
            Statement statement(c, sql);
            for (std::size_t i = 0; i < texts.size(); ++i)
                statement.bindText(static_cast<int>(i) + 1, texts[i]);
            statement.stepDone();
        });
    }
    std::optional<double> real(std::string_view sql, const std::vector<std::string>& texts = {}) {
        return testing::withConnection(*db, [&](sqlite3* c) -> std::optional<double> {
            Statement statement(c, sql);
            for (std::size_t i = 0; i < texts.size(); ++i)
                statement.bindText(static_cast<int>(i) + 1, texts[i]);
            if (!statement.step()) return std::nullopt;
            return statement.optionalReal(0);
        });
    }
    std::optional<std::string> text(std::string_view sql, const std::vector<std::string>& texts = {}) {
        return testing::withConnection(*db, [&](sqlite3* c) -> std::optional<std::string> {
            Statement statement(c, sql);
            for (std::size_t i = 0; i < texts.size(); ++i)
                statement.bindText(static_cast<int>(i) + 1, texts[i]);
            if (!statement.step()) return std::nullopt;
            return statement.optionalText(0);
        });
    }
    double stamp(const core::AssetID& id) {
        return real("SELECT metadata_updated_at FROM assets WHERE id = ?", {id.rawValue()}).value_or(-1);
    }
    // The logging tables of the index.
    DatabaseLogFields logFieldRows() { return DatabaseLogFields(*db); }
    DatabaseFieldWrite fieldWrite() { return DatabaseFieldWrite(*db); }
    DatabaseFieldReads fieldReads() { return DatabaseFieldReads(*db); }
    DatabaseNativeFields nativeFields() { return DatabaseNativeFields(*db); }
    DatabaseNativeProvenance provenanceTable() { return DatabaseNativeProvenance(*db); }
    DatabaseUserScalars userScalars() { return DatabaseUserScalars(*db); }
    DatabaseSelectionReads selectionReads() { return DatabaseSelectionReads(*db); }
    // The stored row's confirmation and clock, tombstones included.
    std::optional<DatabaseLogFields::LogFieldMeta> fieldMeta(const core::AssetID& id, std::string_view key) {
        Database::Access access(*db);
        return DatabaseLogFields::logFieldMeta(access, id, key);
    }
    // Moves the index clock; later stamps carry this time.
    void setClock(double seconds) { clockSeconds = seconds; }

    double clockSeconds = 1000;
    std::shared_ptr<Database> db = std::make_shared<Database>(
        Database::inMemoryURL(),
        Database::Options{.inMemory = true, .now = [this] {
                              return Clock::time_point(std::chrono::duration_cast<Clock::duration>(
                                  std::chrono::duration<double>(clockSeconds)));
                          }});
    const core::AssetID a{"/media/a.mov"};
    const core::AssetID b{"/media/b.mov"};
};

} // namespace quillon::index::testing
