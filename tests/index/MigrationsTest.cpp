#include "index/db/Migrations.h"
#include "index/ExpectedSchema.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <map>
#include <memory>
#include <optional>
#include <regex>
#include <set>
#include <sstream>
#include <stdexcept>
#include <string>
#include <sys/wait.h>
#include <utility>
#include <vector>

namespace {

namespace fs = std::filesystem;
using quillon::index::Migration;
using quillon::index::Migrations;
using namespace quillon::index::test;

struct DbCloser {
    void operator()(sqlite3* db) const { sqlite3_close_v2(db); }
};
using Db = std::unique_ptr<sqlite3, DbCloser>;

// Runs one statement; the error message when it fails.
std::optional<std::string> exec(sqlite3* db, std::string_view sql) {
    const std::string text(sql);
    char* err = nullptr;
    if (sqlite3_exec(db, text.c_str(), nullptr, nullptr, &err) == SQLITE_OK) return std::nullopt;
    std::string message = err ? err : "(no message)";
    sqlite3_free(err);
    return message;
}

void mustExec(sqlite3* db, std::string_view sql) {
    if (auto err = exec(db, sql)) throw std::runtime_error(*err + " in: " + std::string(sql));
}

// All rows of a query, each row's columns joined with '|'.
std::vector<std::string> rows(sqlite3* db, const std::string& sql) {
    sqlite3_stmt* raw = nullptr;
    if (sqlite3_prepare_v2(db, sql.c_str(), -1, &raw, nullptr) != SQLITE_OK)
        throw std::runtime_error(std::string(sqlite3_errmsg(db)) + " in: " + sql);
    std::unique_ptr<sqlite3_stmt, decltype(&sqlite3_finalize)> stmt(raw, &sqlite3_finalize);
    std::vector<std::string> out;
    int rc = SQLITE_ROW;
    while ((rc = sqlite3_step(stmt.get())) == SQLITE_ROW) {
        std::string row;
        for (int i = 0; i < sqlite3_column_count(stmt.get()); ++i) {
            if (i) row += '|';
            const unsigned char* text = sqlite3_column_text(stmt.get(), i);
            row += text ? reinterpret_cast<const char*>(text) : "NULL";
        }
        out.push_back(std::move(row));
    }
    if (rc != SQLITE_DONE) throw std::runtime_error(std::string(sqlite3_errmsg(db)) + " in: " + sql);
    return out;
}

Db open(const fs::path& path) {
    sqlite3* raw = nullptr;
    const int rc = sqlite3_open_v2(path.c_str(), &raw, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
    Db db(raw);
    if (rc != SQLITE_OK) throw std::runtime_error("cannot open " + path.string());
    // The index connection's own settings: enforced references, write-ahead log without a sync per commit.
    mustExec(db.get(), "PRAGMA foreign_keys = ON");
    mustExec(db.get(), "PRAGMA journal_mode = WAL");
    mustExec(db.get(), "PRAGMA synchronous = NORMAL");
    return db;
}

struct Failure {
    int version = 0;
    std::size_t statement = 0;
    std::string message;
};

// The runner's bookkeeping, kept to what the schema checks need: each migration in one transaction
// with its applied_migrations row and the user_version bump, rolled back whole on a failure.
void createBookkeeping(sqlite3* db) {
    mustExec(db, "CREATE TABLE IF NOT EXISTS applied_migrations (version INTEGER PRIMARY KEY, "
                 "applied_at TEXT NOT NULL DEFAULT (datetime('now')))");
}

std::optional<Failure> apply(sqlite3* db, const Migration& m) {
    mustExec(db, "BEGIN");
    std::optional<Failure> failure;
    for (std::size_t i = 0; i < m.statements.size() && !failure; ++i)
        if (auto err = exec(db, m.statements[i])) failure = Failure{m.version, i, *err};
    if (!failure) {
        const std::string v = std::to_string(m.version);
        mustExec(db, "INSERT OR IGNORE INTO applied_migrations (version) VALUES (" + v + ")");
        if (std::stoi(rows(db, "PRAGMA user_version").at(0)) < m.version)
            mustExec(db, "PRAGMA user_version = " + v);
        mustExec(db, "COMMIT");
        return std::nullopt;
    }
    exec(db, "ROLLBACK");
    return failure;
}

// Applies list positions [first, last) in order; the first failure stops it.
std::optional<Failure> applyRange(sqlite3* db, std::size_t first, std::size_t last) {
    const auto& list = Migrations::ordered();
    for (std::size_t i = first; i < last && i < list.size(); ++i)
        if (auto f = apply(db, list[i])) return f;
    return std::nullopt;
}

// What one set holds that the other lacks, for a readable failure.
std::string difference(const std::set<std::string>& actual, const std::set<std::string>& expected) {
    std::string out;
    for (const auto& a : actual)
        if (!expected.count(a)) out += "\n  unexpected: " + a;
    for (const auto& e : expected)
        if (!actual.count(e)) out += "\n  missing: " + e;
    return out;
}

bool isColumnAddition(std::string_view sql) {
    return sql.starts_with("ALTER TABLE ") && sql.find(" ADD COLUMN ") != std::string_view::npos;
}

// The sqlite3 command-line tool's answer to a script on a file: its exit status and its output.
struct CliResult {
    int status = -1;
    std::vector<std::string> lines;
    std::string text;
};

CliResult cli(const fs::path& file, const std::string& script, const fs::path& scratch) {
    const fs::path scriptFile = scratch / "script.sql";
    {
        std::ofstream out(scriptFile);
        out << script << "\n";
    }
    const std::string command =
        "sqlite3 -batch -bail '" + file.string() + "' < '" + scriptFile.string() + "' 2>&1";
    FILE* pipe = ::popen(command.c_str(), "r");
    if (!pipe) throw std::runtime_error("cannot start sqlite3");
    CliResult result;
    char buffer[4096];
    std::size_t n = 0;
    while ((n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0)
        result.text.append(buffer, n);
    const int raw = ::pclose(pipe);
    result.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
    std::istringstream in(result.text);
    for (std::string line; std::getline(in, line);)
        result.lines.push_back(line);
    return result;
}

// The list's order and statement counts, as the schema's table of migrations gives them.
const std::vector<std::pair<int, std::size_t>> kListedOrder = {
    {1, 14}, {2, 7},  {3, 3},  {4, 3},  {5, 2},   {6, 4},  {7, 6},  {8, 1},  {9, 1},  {10, 3}, {11, 1},
    {12, 9}, {13, 7}, {14, 6}, {15, 2}, {16, 24}, {17, 1}, {18, 1}, {19, 1}, {20, 2}, {21, 2}, {22, 3},
    {23, 3}, {24, 1}, {25, 4}, {26, 3}, {27, 5},  {28, 1}, {29, 1}, {30, 2}, {31, 2}, {32, 3}, {33, 1},
    {34, 1}, {35, 5}, {36, 5}, {37, 2}, {38, 1},  {39, 6}, {40, 1}, {41, 5}, {42, 3}, {43, 3}, {44, 3},
    {45, 3}, {46, 1}, {47, 3}, {48, 3}, {49, 1},  {50, 1}, {51, 1}, {52, 3}, {53, 4}, {54, 2}, {55, 2},
    {56, 1}, {57, 1}, {58, 3}, {59, 2}, {62, 3},  {60, 1}, {64, 2}, {65, 3}, {70, 1}, {71, 6}, {72, 1},
    {73, 2}, {76, 2}, {75, 1}, {74, 2}, {77, 6},
};

TEST(MigrationListTest, OrderVersionsAndStatementCountsAreTheListed) {
    const auto& list = Migrations::ordered();
    std::vector<std::pair<int, std::size_t>> actual;
    for (const Migration& m : list)
        actual.emplace_back(m.version, m.statements.size());
    EXPECT_EQ(actual, kListedOrder);

    std::set<int> versions;
    for (const Migration& m : list)
        EXPECT_TRUE(versions.insert(m.version).second) << m.version;
    EXPECT_EQ(Migrations::latestVersion(), 77);
    EXPECT_EQ(Migrations::latestVersion(), *versions.rbegin());
}

TEST(MigrationListTest, OnlyColumnAdditionsAndTheTagsRebuildAreUnguarded) {
    for (const Migration& m : Migrations::ordered()) {
        for (std::string_view sql : m.statements) {
            if (sql.starts_with("CREATE ")) {
                EXPECT_NE(sql.find(" IF NOT EXISTS "), std::string_view::npos) << m.version << ": " << sql;
            } else if (!isColumnAddition(sql)) {
                EXPECT_EQ(m.version, 27) << sql;
            }
        }
    }
}

class MigrationsFreshFileTest : public ::testing::Test {
protected:
    void SetUp() override {
        Db db = open(file());
        createBookkeeping(db.get());
        auto failure = applyRange(db.get(), 0, Migrations::ordered().size());
        ASSERT_FALSE(failure) << "migration " << failure->version << " statement " << failure->statement
                              << ": " << failure->message;
    }

    fs::path file() const { return dir_ / "index.db"; }
    CliResult run(const std::string& script) const { return cli(file(), script, dir_.path()); }

    quillon::test::TempDir dir_;
};

TEST_F(MigrationsFreshFileTest, CliSeesFullVersionBookkeepingAndASoundFile) {
    std::string all;
    std::vector<int> sorted;
    for (const Migration& m : Migrations::ordered())
        sorted.push_back(m.version);
    std::sort(sorted.begin(), sorted.end());
    for (int v : sorted)
        all += (all.empty() ? "" : ",") + std::to_string(v);

    const CliResult r = run("PRAGMA user_version;\n"
                            "SELECT count(*) FROM applied_migrations;\n"
                            "SELECT group_concat(version) FROM (SELECT version FROM applied_migrations "
                            "ORDER BY version);\n"
                            "PRAGMA integrity_check;\n"
                            "PRAGMA foreign_key_check;\n"
                            "INSERT INTO transcripts_fts(transcripts_fts) VALUES('integrity-check');\n"
                            "INSERT INTO ocr_text_fts(ocr_text_fts) VALUES('integrity-check');\n"
                            "SELECT 'end';");
    ASSERT_EQ(r.status, 0) << r.text;
    EXPECT_EQ(r.lines, (std::vector<std::string>{"77", "71", all, "ok", "end"}));
}

TEST_F(MigrationsFreshFileTest, FullTextTablesFollowTheirContentTables) {
    {
        Db db = open(file());
        mustExec(db.get(),
                 "INSERT INTO assets (id, url, kind, size, modified_at, indexed_at) VALUES "
                 "('/v/a.mov', '/v/a.mov', 'video', 1, 0, 0), ('/v/b.mov', '/v/b.mov', 'video', 1, 0, 0)");
        mustExec(db.get(),
                 "INSERT INTO transcripts (asset_id, language, model, start_ms, end_ms, text) VALUES "
                 "('/v/a.mov', 'en', 'm', 0, 900, 'kickoff at midfield'), "
                 "('/v/b.mov', 'en', 'm', 0, 900, 'penalty appeal'), "
                 "('/v/a.mov', 'en', 'm', 900, 1800, 'corner kick')");
        mustExec(db.get(), "UPDATE transcripts SET text = 'throw in' WHERE text = 'corner kick'");
        mustExec(db.get(), "INSERT INTO ocr_text (asset_id, text, confidence, detected_at) VALUES "
                           "('/v/a.mov', 'HOME 1', 0.9, 0), ('/v/b.mov', 'AWAY 2', 0.8, 0)");
        mustExec(db.get(), "UPDATE ocr_text SET text = 'HOME 2' WHERE text = 'HOME 1'");
        // Removing a clip cascades to its rows, and the delete triggers take their text out.
        mustExec(db.get(), "DELETE FROM assets WHERE id = '/v/b.mov'");
        EXPECT_EQ(rows(db.get(), "SELECT tier FROM ocr_text"), std::vector<std::string>{"1"});
    }
    const CliResult r =
        run("INSERT INTO transcripts_fts(transcripts_fts, rank) VALUES('integrity-check', 1);\n"
            "INSERT INTO ocr_text_fts(ocr_text_fts, rank) VALUES('integrity-check', 1);\n"
            "SELECT count(*) FROM transcripts_fts WHERE transcripts_fts MATCH 'corner';\n"
            "SELECT count(*) FROM transcripts_fts WHERE transcripts_fts MATCH 'throw';\n"
            "SELECT count(*) FROM transcripts_fts WHERE transcripts_fts MATCH 'penalty';\n"
            "SELECT count(*) FROM ocr_text_fts WHERE ocr_text_fts MATCH '1';\n"
            "SELECT count(*) FROM ocr_text_fts WHERE ocr_text_fts MATCH 'home AND 2';\n"
            "SELECT count(*) FROM ocr_text_fts WHERE ocr_text_fts MATCH 'away';");
    ASSERT_EQ(r.status, 0) << r.text;
    EXPECT_EQ(r.lines, (std::vector<std::string>{"0", "1", "0", "0", "1", "0"}));
}

TEST_F(MigrationsFreshFileTest, SchemaHoldsExactlyTheListedObjects) {
    std::set<std::string> expected = {"table applied_migrations", "table sqlite_sequence",
                                      "virtual transcripts_fts", "virtual ocr_text_fts"};
    for (const char* fts : {"transcripts_fts", "ocr_text_fts"}) {
        for (const char* shadow : {"_data", "_idx", "_docsize", "_config"})
            expected.insert(std::string("table ") + fts + shadow);
    }
    for (const char* table : {"transcripts", "ocr_text"}) {
        for (const char* suffix : {"_ai", "_ad", "_au"})
            expected.insert(std::string("trigger ") + table + suffix);
    }
    for (const ExpectedTable& t : expectedTables())
        expected.insert("table " + std::string(t.name));
    for (const ExpectedIndex& i : expectedIndexes())
        expected.insert("index " + std::string(i.name));

    const CliResult r = run(".schema");
    ASSERT_EQ(r.status, 0) << r.text;
    static const std::regex create(
        R"(^CREATE (VIRTUAL TABLE|TABLE|INDEX|TRIGGER) (?:IF NOT EXISTS )?["']?(\w+))");
    std::set<std::string> actual;
    for (const std::string& line : r.lines) {
        std::smatch m;
        if (!std::regex_search(line, m, create)) continue;
        const std::string kind = m[1] == "VIRTUAL TABLE" ? "virtual"
                                 : m[1] == "TABLE"       ? "table"
                                 : m[1] == "INDEX"       ? "index"
                                                         : "trigger";
        EXPECT_TRUE(actual.insert(kind + " " + m[2].str()).second) << line;
    }
    EXPECT_EQ(actual, expected) << difference(actual, expected);
}

TEST_F(MigrationsFreshFileTest, EveryTableHasItsFinalColumns) {
    const CliResult r = run("SELECT m.name || '|' || p.name || ' ' || p.type"
                            " || CASE WHEN p.\"notnull\" THEN ' NOT NULL' ELSE '' END"
                            " || COALESCE(' DEFAULT ' || p.dflt_value, '')"
                            " || CASE WHEN p.pk > 0 THEN ' PK' || p.pk ELSE '' END"
                            " FROM sqlite_schema m JOIN pragma_table_info(m.name) p"
                            " WHERE m.type = 'table' AND m.sql NOT LIKE 'CREATE VIRTUAL%'"
                            " AND m.name NOT LIKE 'sqlite%' AND m.name NOT GLOB '*_fts_*'"
                            " AND m.name <> 'applied_migrations'"
                            " ORDER BY m.name, p.cid;");
    ASSERT_EQ(r.status, 0) << r.text;
    std::map<std::string, std::vector<std::string>> actual;
    for (const std::string& line : r.lines) {
        const auto bar = line.find('|');
        actual[line.substr(0, bar)].push_back(line.substr(bar + 1));
    }
    std::map<std::string, std::vector<std::string>> expected;
    for (const ExpectedTable& t : expectedTables()) {
        auto& cols = expected[std::string(t.name)];
        for (const ExpectedColumn& c : t.columns)
            cols.emplace_back(c.shape);
    }
    for (const auto& [name, cols] : expected)
        EXPECT_EQ(actual[name], cols) << "table " << name;
    EXPECT_EQ(actual.size(), expected.size());
}

TEST_F(MigrationsFreshFileTest, IndexesUniquesAndReferencesAreTheListed) {
    const CliResult r = run(
        "SELECT 'index|' || m.name || '|' || m.tbl_name || '|' || (SELECT group_concat(x.name"
        " || CASE WHEN x.coll <> 'BINARY' THEN ':' || x.coll ELSE '' END, ',') FROM"
        " (SELECT * FROM pragma_index_xinfo(m.name) WHERE key = 1 ORDER BY seqno) x)"
        " FROM sqlite_schema m WHERE m.type = 'index' AND m.sql IS NOT NULL;\n"
        "SELECT 'unique|' || m.name || '|' || (SELECT group_concat(name, ',') FROM"
        " (SELECT name FROM pragma_index_info(l.name) ORDER BY seqno))"
        " FROM sqlite_schema m JOIN pragma_index_list(m.name) l WHERE m.type = 'table' AND l.origin = 'u';\n"
        "SELECT 'ref|' || m.name || '|' || f.\"from\" || '|' || f.\"table\" || '(' || f.\"to\" || ')|' || "
        "f.on_delete"
        " FROM sqlite_schema m JOIN pragma_foreign_key_list(m.name) f WHERE m.type = 'table';");
    ASSERT_EQ(r.status, 0) << r.text;
    std::set<std::string> actual(r.lines.begin(), r.lines.end());

    std::set<std::string> expected;
    for (const ExpectedIndex& i : expectedIndexes())
        expected.insert("index|" + std::string(i.name) + "|" + std::string(i.table) + "|" +
                        std::string(i.columns));
    for (const auto& [table, cols] : expectedUniques())
        expected.insert("unique|" + std::string(table) + "|" + std::string(cols));
    for (const ExpectedReference& f : expectedReferences())
        expected.insert("ref|" + std::string(f.table) + "|" + std::string(f.column) + "|" +
                        std::string(f.parent) + "|" + std::string(f.onDelete));
    EXPECT_EQ(actual, expected) << difference(actual, expected);
}

// The runner must never run a migration twice: every migration that adds a column fails on its first
// addition, with SQLite's duplicate-column error; every other one is harmless to repeat.
TEST_F(MigrationsFreshFileTest, RunningAgainFailsAtTheFirstColumnAddition) {
    Db db = open(file());
    const auto schemaBefore = rows(db.get(), "SELECT type, name, sql FROM sqlite_schema ORDER BY name");
    int firstFailing = 0;
    for (const Migration& m : Migrations::ordered()) {
        const auto addition = std::find_if(m.statements.begin(), m.statements.end(), isColumnAddition);
        mustExec(db.get(), "BEGIN");
        std::optional<std::pair<std::size_t, std::string>> failure;
        for (std::size_t i = 0; i < m.statements.size() && !failure; ++i)
            if (auto err = exec(db.get(), m.statements[i])) failure.emplace(i, *err);
        mustExec(db.get(), "ROLLBACK");

        if (addition == m.statements.end()) {
            EXPECT_FALSE(failure) << "migration " << m.version << ": " << failure->second;
            continue;
        }
        ASSERT_TRUE(failure) << "migration " << m.version << " ran twice without an error";
        EXPECT_EQ(failure->first, static_cast<std::size_t>(addition - m.statements.begin())) << m.version;
        const std::string_view sql = *addition;
        const auto nameStart = sql.find(" ADD COLUMN ") + 12;
        const std::string column(sql.substr(nameStart, sql.find(' ', nameStart) - nameStart));
        EXPECT_EQ(failure->second, "duplicate column name: " + column) << m.version;
        if (!firstFailing) firstFailing = m.version;
    }
    EXPECT_EQ(firstFailing, 2);

    // Through the runner's bookkeeping, a second pass over the list stops at migration 2 and leaves the
    // file as it was.
    const auto failure = applyRange(db.get(), 0, Migrations::ordered().size());
    ASSERT_TRUE(failure);
    EXPECT_EQ(failure->version, 2);
    EXPECT_EQ(failure->statement, 0u);
    EXPECT_EQ(rows(db.get(), "SELECT type, name, sql FROM sqlite_schema ORDER BY name"), schemaBefore);
    EXPECT_EQ(rows(db.get(), "PRAGMA user_version"), std::vector<std::string>{"77"});
    EXPECT_EQ(rows(db.get(), "SELECT count(*) FROM applied_migrations"), std::vector<std::string>{"71"});
}

// Applies the list one migration at a time and records where each table, column and index first appears.
TEST(MigrationsStepwiseTest, EachColumnAndIndexArrivesWithItsMigration) {
    quillon::test::TempDir dir;
    Db db = open(dir / "index.db");
    createBookkeeping(db.get());
    const auto snapshot = [&] {
        std::set<std::string> names;
        for (auto& r : rows(db.get(), "SELECT m.name || '.' || p.name FROM sqlite_schema m JOIN "
                                      "pragma_table_info(m.name) p WHERE m.type = 'table'"))
            names.insert("column " + r);
        for (auto& r :
             rows(db.get(), "SELECT name FROM sqlite_schema WHERE type = 'index' AND sql IS NOT NULL"))
            names.insert("index " + r);
        return names;
    };

    std::map<std::string, int> firstSeen;
    std::set<std::string> before = snapshot();
    std::set<std::string> afterSix;
    const auto& list = Migrations::ordered();
    for (std::size_t i = 0; i < list.size(); ++i) {
        ASSERT_FALSE(applyRange(db.get(), i, i + 1)) << list[i].version;
        const std::set<std::string> after = snapshot();
        for (const std::string& name : after)
            if (!before.count(name)) firstSeen.emplace(name, list[i].version);
        if (list[i].version == 6) afterSix = after;
        before = after;
    }

    std::map<std::string, int> expected;
    for (const ExpectedTable& t : expectedTables()) {
        for (const ExpectedColumn& c : t.columns) {
            const std::string_view shape = c.shape;
            expected["column " + std::string(t.name) + "." + std::string(shape.substr(0, shape.find(' ')))] =
                c.since;
        }
    }
    for (const ExpectedIndex& i : expectedIndexes())
        expected["index " + std::string(i.name)] = i.since;
    // The first tags table had its own idx_tags_tag; the rebuild creates it again.
    expected["index idx_tags_tag"] = 1;
    // Indexes of the first tags table, gone with it.
    for (const char* gone : {"idx_tags_asset_source", "idx_tags_source_tag", "idx_tags_tag_nocase"}) {
        expected[std::string("index ") + gone] = 6;
        EXPECT_TRUE(afterSix.count(std::string("index ") + gone)) << gone;
        EXPECT_FALSE(before.count(std::string("index ") + gone)) << gone;
    }
    // The rebuild's staging table exists only inside migration 27.
    std::erase_if(firstSeen, [](const auto& e) {
        return e.first.starts_with("column applied_migrations.") || e.first.starts_with("column tags_v27.") ||
               e.first.find("_fts") != std::string::npos || e.first.starts_with("column sqlite_sequence.");
    });
    EXPECT_EQ(firstSeen, expected);
}

// Migration 27 copies every row of the first tags table into the table keyed by source; a row that
// collides with one already in the new table is skipped, not replaced and not an error.
TEST(MigrationsTagsRebuildTest, KeepsRowsAndSkipsCollisions) {
    quillon::test::TempDir dir;
    Db db = open(dir / "index.db");
    createBookkeeping(db.get());
    const auto& list = Migrations::ordered();
    const auto at27 =
        std::find_if(list.begin(), list.end(), [](const Migration& m) { return m.version == 27; });
    ASSERT_NE(at27, list.end());
    const auto pos27 = static_cast<std::size_t>(at27 - list.begin());
    ASSERT_FALSE(applyRange(db.get(), 0, pos27));

    mustExec(db.get(),
             "INSERT INTO assets (id, url, kind, size, modified_at, indexed_at) VALUES "
             "('/v/a.mov', '/v/a.mov', 'video', 1, 0, 0), ('/v/b.mov', '/v/b.mov', 'video', 1, 0, 0)");
    mustExec(db.get(), "INSERT INTO tags (asset_id, tag, source, confidence, applied_at) VALUES "
                       "('/v/a.mov', 'goal', 'user', NULL, 1.5), ('/v/a.mov', 'header', 'ai', 0.8, 2.5), "
                       "('/v/b.mov', 'goal', 'ai', 0.5, 3.5)");
    EXPECT_TRUE(exec(db.get(), "INSERT INTO tags (asset_id, tag, source, applied_at) VALUES "
                               "('/v/a.mov', 'goal', 'ai', 4)"))
        << "the first table is keyed by clip and tag";
    // A staging table that already holds a row with the same key as one to be copied.
    mustExec(db.get(), at27->statements.front());
    mustExec(db.get(), "INSERT INTO tags_v27 (asset_id, tag, source, confidence, applied_at) VALUES "
                       "('/v/a.mov', 'goal', 'user', 0.9, 9.5)");

    ASSERT_FALSE(applyRange(db.get(), pos27, pos27 + 1));
    EXPECT_EQ(rows(db.get(),
                   "SELECT asset_id, tag, source, coalesce(confidence, 'NULL'), applied_at FROM tags "
                   "ORDER BY asset_id, tag, source"),
              (std::vector<std::string>{"/v/a.mov|goal|user|0.9|9.5", "/v/a.mov|header|ai|0.8|2.5",
                                        "/v/b.mov|goal|ai|0.5|3.5"}));
    EXPECT_EQ(rows(db.get(), "SELECT count(*) FROM sqlite_schema WHERE name = 'tags_v27'"),
              std::vector<std::string>{"0"});
    EXPECT_EQ(rows(db.get(), "SELECT name FROM sqlite_schema WHERE type = 'index' AND tbl_name = 'tags' "
                             "AND sql IS NOT NULL"),
              std::vector<std::string>{"idx_tags_tag"});

    // The same text once per source, never twice for one source; the rows still follow their clip.
    EXPECT_FALSE(exec(db.get(), "INSERT INTO tags (asset_id, tag, source, applied_at) VALUES "
                                "('/v/a.mov', 'goal', 'ai', 4)"));
    EXPECT_TRUE(exec(db.get(), "INSERT INTO tags (asset_id, tag, source, applied_at) VALUES "
                               "('/v/a.mov', 'goal', 'ai', 5)"));
    mustExec(db.get(), "DELETE FROM assets WHERE id = '/v/a.mov'");
    EXPECT_EQ(rows(db.get(), "SELECT asset_id || ':' || tag FROM tags"),
              std::vector<std::string>{"/v/b.mov:goal"});
    EXPECT_TRUE(rows(db.get(), "PRAGMA foreign_key_check").empty());

    ASSERT_FALSE(applyRange(db.get(), pos27 + 1, list.size()));
    EXPECT_EQ(rows(db.get(), "PRAGMA user_version"), std::vector<std::string>{"77"});
}

} // namespace
