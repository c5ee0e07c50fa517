#pragma once

#include <cstdlib>
#include <filesystem>
#include <stdexcept>
#include <string>

namespace quillon::test {

// A fresh folder under the system temporary folder, removed with everything in it.
class TempDir {
public:
    TempDir() {
        std::string pattern = (std::filesystem::temp_directory_path() / "quillon-test-XXXXXX").string();
        if (!::mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp failed");
        path_ = pattern;
    }
    ~TempDir() {
        std::error_code ec;
        std::filesystem::permissions(path_, std::filesystem::perms::owner_all, std::filesystem::perm_options::add, ec);
        std::filesystem::remove_all(path_, ec);
    }
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
    const std::filesystem::path& path() const { return path_; }
    std::filesystem::path operator/(const std::filesystem::path& p) const { return path_ / p; }

private:
    std::filesystem::path path_;
};

// Points the XDG variables at a temporary folder for the life of the object.
class ScopedXdg {
public:
    explicit ScopedXdg(const std::filesystem::path& root) {
        for (const char* v : {"XDG_DATA_HOME", "XDG_CACHE_HOME", "XDG_STATE_HOME", "XDG_CONFIG_HOME"}) {
            const char* old = std::getenv(v);
            saved_[index(v)] = old ? std::string(old) : std::string("\x01");
            ::setenv(v, (root / v).c_str(), 1);
        }
    }
    ~ScopedXdg() {
        for (const char* v : {"XDG_DATA_HOME", "XDG_CACHE_HOME", "XDG_STATE_HOME", "XDG_CONFIG_HOME"}) {
            const std::string& old = saved_[index(v)];
            if (old == "\x01") ::unsetenv(v);
            else ::setenv(v, old.c_str(), 1);
        }
    }

private:
    static int index(const char* v) {
        std::string s(v);
        return s == "XDG_DATA_HOME" ? 0 : s == "XDG_CACHE_HOME" ? 1 : s == "XDG_STATE_HOME" ? 2 : 3;
    }
    std::string saved_[4];
};

} // namespace quillon::test
