#include "core/platform/UserDefaults.h"
#include "core/platform/FileIO.h"
#include "core/common/Json.h"
#include "core/common/Log.h"
#include "support/TempDir.h"
#include "support/Unprivileged.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <limits>
#include <regex>
#include <thread>

namespace fs = std::filesystem;
using namespace quillon;
using core::UserDefaults;
using namespace std::string_literals;

namespace {

// Collects the error lines logged while it lives.
class LogCapture {
public:
    LogCapture() {
        previous_ = core::log::setObserver([this](core::log::Level level, std::string_view line) {
            if (level != core::log::Level::error) return;
            std::lock_guard lock(mutex_);
            errors_.emplace_back(line);
        });
    }
    ~LogCapture() { core::log::setObserver(previous_); }
    std::vector<std::string> errors() const {
        std::lock_guard lock(mutex_);
        return errors_;
    }

private:
    core::log::Observer previous_;
    mutable std::mutex mutex_;
    std::vector<std::string> errors_;
};

// Makes a folder refuse new and renamed entries: its mode for an ordinary user, the immutable flag for root
// (which ignores modes). locked() is false when neither works here.
class LockedFolder {
public:
    explicit LockedFolder(fs::path folder) : folder_(std::move(folder)) {
        if (::geteuid() == 0) {
            immutable_ = setImmutable(true);
        } else {
            fs::permissions(folder_, fs::perms::owner_read | fs::perms::owner_exec);
        }
        const fs::path probe = folder_ / "probe";
        const int fd = ::open(probe.c_str(), O_CREAT | O_EXCL | O_WRONLY | O_CLOEXEC, 0644);
        if (fd >= 0) {
            ::close(fd);
            ::unlink(probe.c_str());
            unlock();
        } else {
            locked_ = true;
        }
    }
    ~LockedFolder() { unlock(); }
    bool locked() const { return locked_; }
    void unlock() {
        if (immutable_) immutable_ = !setImmutable(false);
        std::error_code ec;
        fs::permissions(folder_, fs::perms::owner_all, fs::perm_options::add, ec);
        locked_ = false;
    }

private:
    bool setImmutable(bool on) {
        const int fd = ::open(folder_.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (fd < 0) return false;
        int flags = 0;
        bool ok = ::ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0;
        if (ok) {
            flags = on ? (flags | FS_IMMUTABLE_FL) : (flags & ~FS_IMMUTABLE_FL);
            ok = ::ioctl(fd, FS_IOC_SETFLAGS, &flags) == 0;
        }
        ::close(fd);
        return ok;
    }

    fs::path folder_;
    bool immutable_ = false;
    bool locked_ = false;
};

std::vector<std::string> folderEntries(const fs::path& folder) {
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(folder))
        names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

bool isJsonObjectFile(const fs::path& file) {
    const auto parsed = core::json::parse(core::readFile(file));
    return parsed && parsed->is_object();
}

class UserDefaultsFile : public ::testing::Test {
protected:
    fs::path file() const { return dir / "defaults.json"; }
    test::TempDir dir;
};

TEST_F(UserDefaultsFile, EveryTypeSurvivesAReopen) {
    const std::string text = "Crème \"brûlée\"\n\t/\\ 🎬";
    {
        auto d = UserDefaults::openFile(file());
        EXPECT_FALSE(d->loadProblem());
        EXPECT_TRUE(d->keys().empty());
        EXPECT_FALSE(fs::exists(file())) << "a missing file is an empty store until something changes";
        d->setBool("Quillon.flag", true);
        d->setBool("Quillon.off", false);
        d->setInteger("Quillon.min", std::numeric_limits<std::int64_t>::min());
        d->setInteger("Quillon.max", std::numeric_limits<std::int64_t>::max());
        d->setNumber("Quillon.ratio", 0.1);
        d->setNumber("Quillon.tiny", -5e-324);
        d->setString("Quillon.name", text);
        d->setString("Quillon.empty", "");
        d->setStringArray("Quillon.list", {"a", "", "ß"});
        ASSERT_TRUE(d->setJsonText("Quillon.Surge.pendingJobs.v1", R"([{"id":"x","n":2}])"));
        EXPECT_FALSE(d->setJsonText("Quillon.bad", "{nope"));
        // Keys are exact strings: neither case nor Unicode form is folded.
        d->setString("quillon.name", "lower");
        d->setString("Caf\u00e9", "composed");
        d->setString("Cafe\u0301", "decomposed");
        d->setBool("Quillon.gone", true);
        d->remove("Quillon.gone");
        EXPECT_FALSE(d->lastWriteFailed());
        ASSERT_TRUE(isJsonObjectFile(file()));
    }
    auto d = UserDefaults::openFile(file());
    EXPECT_FALSE(d->loadProblem());
    EXPECT_EQ(d->boolean("Quillon.flag"), true);
    EXPECT_EQ(d->boolean("Quillon.off"), false);
    EXPECT_EQ(d->integer("Quillon.min"), std::numeric_limits<std::int64_t>::min());
    EXPECT_EQ(d->integer("Quillon.max"), std::numeric_limits<std::int64_t>::max());
    EXPECT_EQ(d->number("Quillon.ratio"), 0.1);
    EXPECT_EQ(d->number("Quillon.tiny"), -5e-324);
    EXPECT_EQ(d->string("Quillon.name"), text);
    EXPECT_EQ(d->string("Quillon.empty"), "");
    EXPECT_EQ(d->stringArray("Quillon.list"), (std::vector<std::string>{"a", "", "ß"}));
    EXPECT_EQ(d->jsonText("Quillon.Surge.pendingJobs.v1"), R"([{"id":"x","n":2}])");
    EXPECT_EQ(d->string("quillon.name"), "lower");
    EXPECT_EQ(d->string("Caf\u00e9"), "composed");
    EXPECT_EQ(d->string("Cafe\u0301"), "decomposed");
    EXPECT_FALSE(d->contains("Quillon.gone"));
    EXPECT_FALSE(d->contains("Quillon.bad"));
    std::vector<std::string> expected = {"Quillon.flag",
                                         "Quillon.off",
                                         "Quillon.min",
                                         "Quillon.max",
                                         "Quillon.ratio",
                                         "Quillon.tiny",
                                         "Quillon.name",
                                         "Quillon.empty",
                                         "Quillon.list",
                                         "quillon.name",
                                         "Caf\u00e9",
                                         "Cafe\u0301",
                                         "Quillon.Surge.pendingJobs.v1"};
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(d->keys(), expected);
}

struct TypedRow {
    const char* json;
    std::optional<bool> boolean;
    std::optional<std::int64_t> integer;
    std::optional<double> number;
    std::optional<std::string> string;
    std::optional<std::vector<std::string>> array;
    std::optional<std::map<std::string, std::string>> map = std::nullopt;
};

TEST_F(UserDefaultsFile, TypedReadsAreEmptyForAnotherType) {
    constexpr auto kMin = std::numeric_limits<std::int64_t>::min();
    constexpr auto kMax = std::numeric_limits<std::int64_t>::max();
    const TypedRow rows[] = {
        {"true", true, {}, {}, {}, {}},
        {"3", {}, 3, 3.0, {}, {}},
        {"-3", {}, -3, -3.0, {}, {}},
        {"2.0", {}, 2, 2.0, {}, {}},
        {"2.5", {}, {}, 2.5, {}, {}},
        {"1e20", {}, {}, 1e20, {}, {}},
        {"9223372036854775807", {}, kMax, 9223372036854775807.0, {}, {}},
        {"18446744073709551615", {}, {}, 18446744073709551615.0, {}, {}},
        {"-9.223372036854775808e18", {}, kMin, -9.223372036854775808e18, {}, {}},
        {"9.223372036854775808e18", {}, {}, 9.223372036854775808e18, {}, {}},
        {"\"1\"", {}, {}, {}, "1", {}},
        {"\"true\"", {}, {}, {}, "true", {}},
        {"null", {}, {}, {}, {}, {}},
        {"{}", {}, {}, {}, {}, {}, std::map<std::string, std::string>{}},
        {R"({"a":"x","b":""})", {}, {}, {}, {}, {}, std::map<std::string, std::string>{{"a", "x"}, {"b", ""}}},
        {R"({"a":"x","b":1})", {}, {}, {}, {}, {}},
        {"[\"a\",1]", {}, {}, {}, {}, {}},
        {"[\"a\",\"b\"]", {}, {}, {}, {}, std::vector<std::string>{"a", "b"}},
        {"[]", {}, {}, {}, {}, std::vector<std::string>{}},
    };
    {
        auto writer = UserDefaults::openFile(file());
        for (std::size_t i = 0; i < std::size(rows); ++i)
            ASSERT_TRUE(writer->setJsonText("k" + std::to_string(i), rows[i].json)) << rows[i].json;
    }
    auto d = UserDefaults::openFile(file());
    for (std::size_t i = 0; i < std::size(rows); ++i) {
        const TypedRow& r = rows[i];
        const std::string key = "k" + std::to_string(i);
        SCOPED_TRACE(r.json);
        EXPECT_TRUE(d->contains(key));
        EXPECT_EQ(d->boolean(key), r.boolean);
        EXPECT_EQ(d->integer(key), r.integer);
        EXPECT_EQ(d->number(key), r.number);
        EXPECT_EQ(d->string(key), r.string);
        EXPECT_EQ(d->stringArray(key), r.array);
        EXPECT_EQ(d->stringMap(key), r.map);
    }
    EXPECT_FALSE(d->contains("missing"));
    EXPECT_FALSE(d->jsonText("missing"));
    EXPECT_EQ(d->integerOr("missing", 7), 7);
    EXPECT_EQ(d->stringOr("k0", "fallback"), "fallback");
    EXPECT_EQ(d->boolOr("k0", false), true);
}

TEST(UserDefaultsMemory, PlainReadsTakeNumbersAndTextsLeniently) {
    struct Row {
        const char* json;
        bool plainBool;
        double plainNumber;
    };
    const Row rows[] = {
        {"true", true, 1},       {"false", false, 0},     {"2", true, 2},          {"0.0", false, 0},
        {"-0.5", true, -0.5},    {"\"YES\"", true, 0},    {"\"true\"", true, 0},   {"\"no\"", false, 0},
        {"\" 007\"", true, 7},   {"\"-0\"", false, -0.0}, {"\"+12.5kg\"", true, 12.5}, {"\"\"", false, 0},
        {"\"abc\"", false, 0},   {"null", false, 0},      {"[1]", false, 0},       {"{}", false, 0},
    };
    auto d = UserDefaults::inMemory();
    for (const auto& r : rows) {
        SCOPED_TRACE(r.json);
        ASSERT_TRUE(d->setJsonText("k", r.json));
        EXPECT_EQ(d->plainBool("k"), r.plainBool);
        EXPECT_EQ(d->plainNumber("k"), r.plainNumber);
    }
    EXPECT_FALSE(d->plainBool("missing"));
    EXPECT_EQ(d->plainNumber("missing"), 0);
}

TEST_F(UserDefaultsFile, NonFiniteNumberIsHeldAsTheNullTheFileHolds) {
    auto d = UserDefaults::openFile(file());
    d->setNumber("Quillon.x", std::numeric_limits<double>::quiet_NaN());
    EXPECT_TRUE(d->contains("Quillon.x"));
    EXPECT_FALSE(d->number("Quillon.x"));
    EXPECT_EQ(d->jsonText("Quillon.x"), "null");
    EXPECT_EQ(UserDefaults::openFile(file())->jsonText("Quillon.x"), "null");
}

TEST_F(UserDefaultsFile, CorruptFileIsSetAsideWithItsBytesAndReported) {
    const std::string cases[] = {
        "{not json",
        "[1, 2]",
        "",
        "\"text\"",
        "{\"a\": 1} trailing",
        std::string(300, '[') + std::string(300, ']'),
        "{\"a\":\"\xff\0\", \"b\":"s,
    };
    const std::regex setAsideName(R"(defaults\.json\.corrupt-\d{8}-\d{6}(-\d+)?)");
    for (const std::string& bytes : cases) {
        SCOPED_TRACE(bytes.substr(0, 20));
        test::TempDir folder;
        const fs::path path = folder / "defaults.json";
        core::atomicWriteFile(path, bytes);
        LogCapture log;
        auto d = UserDefaults::openFile(path);
        const auto problem = d->loadProblem();
        ASSERT_TRUE(problem);
        EXPECT_EQ(problem->file, path);
        EXPECT_FALSE(problem->reason.empty());
        ASSERT_FALSE(problem->setAsideAs.empty());
        EXPECT_EQ(problem->setAsideAs.parent_path(), folder.path());
        EXPECT_TRUE(std::regex_match(problem->setAsideAs.filename().string(), setAsideName))
            << problem->setAsideAs;
        EXPECT_EQ(core::readFile(problem->setAsideAs), bytes);
        EXPECT_FALSE(fs::exists(path));
        EXPECT_TRUE(d->keys().empty());
        const auto errors = log.errors();
        ASSERT_EQ(errors.size(), 1u);
        EXPECT_TRUE(errors[0].starts_with("[defaults] ")) << errors[0];

        d->setString("Quillon.after", "x");
        EXPECT_TRUE(isJsonObjectFile(path));
        EXPECT_EQ(core::readFile(problem->setAsideAs), bytes) << "the set-aside copy is never touched again";
    }
}

TEST_F(UserDefaultsFile, SecondSetAsideNeverReplacesTheFirst) {
    core::atomicWriteFile(file(), "first broken");
    const auto first = UserDefaults::openFile(file())->loadProblem();
    core::atomicWriteFile(file(), "second broken");
    const auto second = UserDefaults::openFile(file())->loadProblem();
    ASSERT_TRUE(first && second);
    ASSERT_FALSE(first->setAsideAs.empty());
    ASSERT_FALSE(second->setAsideAs.empty());
    EXPECT_NE(first->setAsideAs, second->setAsideAs);
    EXPECT_EQ(core::readFile(first->setAsideAs), "first broken");
    EXPECT_EQ(core::readFile(second->setAsideAs), "second broken");
}

TEST_F(UserDefaultsFile, UnreadableFileIsSetAsideNotOverwritten) {
    const std::string original = R"({"Quillon.kept": 1})";
    core::atomicWriteFile(file(), original);
    test::handToNobody(dir.path());
    fs::permissions(file(), fs::perms::none);
    EXPECT_EQ(test::asNobody([&]() -> std::string {
                  LogCapture log;
                  auto d = UserDefaults::openFile(file());
                  const auto problem = d->loadProblem();
                  if (!problem) return "no load problem";
                  if (problem->reason.find("unreadable") == std::string::npos) return "reason: " + problem->reason;
                  if (problem->setAsideAs.empty()) return "not set aside";
                  if (log.errors().size() != 1) return "errors logged: " + std::to_string(log.errors().size());
                  d->setInteger("Quillon.new", 2);
                  return "";
              }),
              "");
    const auto names = folderEntries(dir.path());
    ASSERT_EQ(names.size(), 2u);
    const fs::path setAside = dir / (names[0] == "defaults.json" ? names[1] : names[0]);
    fs::permissions(setAside, fs::perms::owner_read);
    EXPECT_EQ(core::readFile(setAside), original);
    EXPECT_EQ(UserDefaults::openFile(file())->integer("Quillon.new"), 2);
}

TEST_F(UserDefaultsFile, FileThatCannotBeSetAsideIsLeftAloneAndChangesStayInMemory) {
    const std::string original = "not json, but the user's bytes";
    core::atomicWriteFile(file(), original);
    LockedFolder lock(dir.path());
    if (!lock.locked()) GTEST_SKIP() << "cannot make a folder refuse renames here";
    LogCapture log;
    auto d = UserDefaults::openFile(file());
    const auto problem = d->loadProblem();
    ASSERT_TRUE(problem);
    EXPECT_TRUE(problem->setAsideAs.empty());
    ASSERT_EQ(log.errors().size(), 1u);
    EXPECT_TRUE(log.errors()[0].starts_with("[defaults] "));

    d->setString("Quillon.name", "held");
    EXPECT_EQ(d->string("Quillon.name"), "held");
    EXPECT_TRUE(d->lastWriteFailed()) << "a change that is not saved is not reported as saved";
    lock.unlock();
    d->setString("Quillon.other", "still held");
    EXPECT_EQ(core::readFile(file()), original);
    EXPECT_EQ(folderEntries(dir.path()), std::vector<std::string>{"defaults.json"});
}

TEST_F(UserDefaultsFile, FailedWriteIsReportedAndTheNextChangeWritesEverything) {
    auto d = UserDefaults::openFile(file());
    d->setString("Quillon.a", "1");
    {
        LockedFolder lock(dir.path());
        if (!lock.locked()) GTEST_SKIP() << "cannot make a folder refuse writes here";
        LogCapture log;
        d->setString("Quillon.b", "2");
        d->setString("Quillon.c", "3");
        EXPECT_TRUE(d->lastWriteFailed());
        EXPECT_EQ(d->string("Quillon.b"), "2");
        EXPECT_EQ(log.errors().size(), 1u) << "one report per run of failures";
    }
    d->setString("Quillon.d", "4");
    EXPECT_FALSE(d->lastWriteFailed());
    auto reopened = UserDefaults::openFile(file());
    EXPECT_EQ(reopened->keys(),
              (std::vector<std::string>{"Quillon.a", "Quillon.b", "Quillon.c", "Quillon.d"}));
}

TEST_F(UserDefaultsFile, ConcurrentSettersEndWithEveryKeyInAValidFile) {
    constexpr int kThreads = 8;
    constexpr int kKeys = 40;
    {
        auto d = UserDefaults::openFile(file());
        std::vector<std::thread> threads;
        for (int t = 0; t < kThreads; ++t) {
            threads.emplace_back([&d, t] {
                for (int k = 0; k < kKeys; ++k) {
                    const std::string key = "t" + std::to_string(t) + ".k" + std::to_string(k);
                    if (k % 2 == 0)
                        d->setInteger(key, t * 1000 + k);
                    else
                        d->setString(key, std::to_string(t * 1000 + k));
                    (void)d->keys();
                }
            });
        }
        for (auto& thread : threads)
            thread.join();
        EXPECT_FALSE(d->lastWriteFailed());
    }
    ASSERT_TRUE(isJsonObjectFile(file()));
    auto d = UserDefaults::openFile(file());
    ASSERT_EQ(d->keys().size(), static_cast<std::size_t>(kThreads * kKeys));
    for (int t = 0; t < kThreads; ++t) {
        for (int k = 0; k < kKeys; ++k) {
            const std::string key = "t" + std::to_string(t) + ".k" + std::to_string(k);
            if (k % 2 == 0)
                EXPECT_EQ(d->integer(key), t * 1000 + k) << key;
            else
                EXPECT_EQ(d->string(key), std::to_string(t * 1000 + k)) << key;
        }
    }
    EXPECT_EQ(folderEntries(dir.path()), std::vector<std::string>{"defaults.json"}) << "no temporary left";
}

TEST(UserDefaultsMemory, WritesNothing) {
    test::TempDir dir;
    test::ScopedXdg xdg(dir.path());
    auto d = UserDefaults::inMemory();
    d->setString("Quillon.a", "x");
    d->setStringArray("Quillon.b", {"y"});
    d->remove("Quillon.b");
    EXPECT_EQ(d->string("Quillon.a"), "x");
    EXPECT_FALSE(d->contains("Quillon.b"));
    EXPECT_TRUE(d->file().empty());
    EXPECT_FALSE(d->lastWriteFailed());
    EXPECT_FALSE(d->loadProblem());
    EXPECT_EQ(std::distance(fs::recursive_directory_iterator(dir.path()), fs::recursive_directory_iterator{}),
              0);
}

} // namespace
