#include "core/diagnostics/RollingJournal.h"

#include "core/platform/FileIO.h"
#include "core/platform/UniqueFd.h"

#include <fcntl.h>

#include <algorithm>

namespace quillon::core {

RollingJournal::RollingJournal(std::filesystem::path fileURL, int lineCap)
    : fileURL_(std::move(fileURL)), lineCap_(std::max(lineCap, 1)) {}

void RollingJournal::append(std::string_view line) {
    std::lock_guard lock(serial_);
    appendRaw(line, fileURL_);
    const int count = lineCount_ ? *lineCount_ + 1 : static_cast<int>(readLines(fileURL_).size());
    lineCount_ = count;
    if (count <= lineCap_ + lineCap_ / 5) return;
    auto kept = trimmed(readLines(fileURL_), lineCap_);
    rewrite(kept, fileURL_);
    lineCount_ = static_cast<int>(kept.size());
}

void RollingJournal::appendRaw(std::string_view line, const std::filesystem::path& url) {
    std::error_code ec;
    std::filesystem::create_directories(url.parent_path(), ec);
    std::string bytes(line);
    bytes += '\n';
    UniqueFd fd(::open(url.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0644));
    try {
        if (fd)
            writeAll(fd.get(), bytes, url);
        else
            atomicWriteFile(url, bytes);
    } catch (const std::exception&) {
        // A lost line is not worth failing the caller for.
    }
}

std::vector<std::string> RollingJournal::readLines(const std::filesystem::path& url) {
    std::optional<std::string> content;
    try {
        content = readFileIfExists(url);
    } catch (const std::exception&) {
        return {};
    }
    std::vector<std::string> lines;
    if (!content) return lines;
    std::size_t start = 0;
    while (start <= content->size()) {
        auto end = content->find('\n', start);
        if (end == std::string::npos) end = content->size();
        if (end > start) lines.emplace_back(content->substr(start, end - start));
        start = end + 1;
    }
    return lines;
}

std::vector<std::string> RollingJournal::trimmed(std::vector<std::string> lines, int cap) {
    if (cap < 1) return {};
    const auto keep = static_cast<std::size_t>(cap);
    if (keep < lines.size()) lines.erase(lines.begin(), lines.end() - static_cast<std::ptrdiff_t>(keep));
    return lines;
}

void RollingJournal::rewrite(const std::vector<std::string>& lines, const std::filesystem::path& url) {
    std::string bytes;
    for (const auto& line : lines) {
        bytes += line;
        bytes += '\n';
    }
    try {
        atomicWriteFile(url, bytes);
    } catch (const std::exception&) {
    }
}

} // namespace quillon::core
