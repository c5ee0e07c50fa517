#include "core/suggestions/AIReplyJournal.h"

#include "core/platform/FileIO.h"

#include <algorithm>
#include <string>
#include <system_error>

namespace quillon::core {

AIReplyJournal::AIReplyJournal(std::optional<std::filesystem::path> directory)
    : directory_(std::move(directory)) {}

std::vector<AIReplyJournalEntry> AIReplyJournal::allEntries() const {
    if (!directory_) return {};
    std::vector<std::string> names;
    std::error_code ec;
    std::filesystem::directory_iterator it(*directory_, ec);
    if (ec) return {};
    for (const std::filesystem::directory_iterator end; it != end; it.increment(ec)) {
        if (ec) return {};
        std::string name = it->path().filename().string();
        if (name.ends_with(".jsonl")) names.push_back(std::move(name));
    }
    if (ec) return {};
    std::sort(names.begin(), names.end());

    std::vector<AIReplyJournalEntry> out;
    for (const auto& name : names) {
        std::optional<std::string> bytes;
        try {
            bytes = readRegularFileIfExists(*directory_ / name);
        } catch (const std::exception&) {
            continue;
        }
        if (!bytes) continue;
        std::string_view rest(*bytes);
        while (!rest.empty()) {
            const std::size_t end = rest.find('\n');
            const std::string_view line = rest.substr(0, end);
            rest = end == std::string_view::npos ? std::string_view() : rest.substr(end + 1);
            if (line.empty()) continue;
            if (auto entry = AIReplyJournalEntry::decodeLine(line)) out.push_back(std::move(*entry));
        }
    }
    return out;
}

} // namespace quillon::core
