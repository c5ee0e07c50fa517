#include "core/suggestions/AIReplyJournal.h"

#include "core/platform/FileIO.h"
#include "core/time/IsoDate.h"

#include <algorithm>
#include <string>
#include <system_error>

namespace quillon::core {

AIReplyJournal::AIReplyJournal(std::optional<std::filesystem::path> directory)
    : directory_(std::move(directory)) {}

std::vector<AIReplyJournalEntry> AIReplyJournal::allEntries() const {
    if (!directory_) return {};
    const std::lock_guard lock(mutex_);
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

void AIReplyJournal::pruneOlderThan(int days, UnixTime now) const {
    if (!directory_) return;
    const std::lock_guard lock(mutex_);
    const std::string cutoff = fileName(unixTime(unixSeconds(now) - static_cast<double>(days) * 86400.0));
    std::vector<std::filesystem::path> doomed;
    std::error_code ec;
    std::filesystem::directory_iterator it(*directory_, ec);
    if (ec) return;
    for (const std::filesystem::directory_iterator end; it != end; it.increment(ec)) {
        if (ec) return;
        const std::string name = it->path().filename().string();
        if (!name.ends_with(".jsonl") || !(name < cutoff) || !looksLikeDayFile(name)) continue;
        std::error_code typeError;
        if (std::filesystem::is_directory(it->symlink_status(typeError))) continue;
        doomed.push_back(it->path());
    }
    for (const auto& path : doomed) {
        std::error_code removeError;
        std::filesystem::remove(path, removeError);
    }
}

std::string AIReplyJournal::fileName(UnixTime time) {
    return formatIsoDate(unixSeconds(time)).substr(0, 10) + ".jsonl";
}

bool AIReplyJournal::looksLikeDayFile(std::string_view name) {
    if (name.ends_with(".jsonl")) name.remove_suffix(6);
    std::vector<std::string_view> pieces;
    while (!name.empty()) {
        const std::size_t dash = name.find('-');
        const std::string_view piece = name.substr(0, dash);
        if (!piece.empty()) pieces.push_back(piece);
        name = dash == std::string_view::npos ? std::string_view() : name.substr(dash + 1);
    }
    if (pieces.size() != 3 || pieces[0].size() != 4 || pieces[1].size() != 2 || pieces[2].size() != 2) return false;
    return std::all_of(pieces.begin(), pieces.end(), [](std::string_view piece) {
        return std::all_of(piece.begin(), piece.end(), [](char c) { return c >= '0' && c <= '9'; });
    });
}

} // namespace quillon::core
