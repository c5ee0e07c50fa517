#include "core/jobs/AssetJobJournal.h"

#include "core/common/Json.h"
#include "core/common/Text.h"
#include "core/platform/FileIO.h"

#include <nlohmann/json.hpp>

#include <map>

namespace quillon::core {
namespace {

template <class... F> struct Overloaded : F... {
    using F::operator()...;
};
template <class... F> Overloaded(F...) -> Overloaded<F...>;

const std::string* stringMember(const nlohmann::json& object, const char* key) {
    const auto it = object.find(key);
    return it != object.end() && it->is_string() ? it->get_ptr<const std::string*>() : nullptr;
}

void makeParentFolder(const std::filesystem::path& file) {
    std::error_code ignored;
    std::filesystem::create_directories(file.parent_path(), ignored);
}

} // namespace

std::string AssetJobJournal::line(const Event& event) {
    try {
        nlohmann::json record = nlohmann::json::object();
        std::visit(Overloaded{
                       [&](const Enqueued& e) {
                           record["e"] = kEnqueuedLine;
                           record["job"] = e.description.id;
                           record[kEnqueuedLine] = e.description;
                       },
                       [&](const ItemDone& e) {
                           record["e"] = "item";
                           record["job"] = e.jobID;
                           record["asset"] = e.assetID;
                       },
                       [&](const Ended& e) {
                           record["e"] = "end";
                           record["job"] = e.jobID;
                       },
                   },
                   event);
        auto text = json::encode(record);
        if (text::isValidUtf8(text)) return text;
    } catch (const std::exception&) {
    }
    return std::string(kEncodingFailedLine);
}

std::optional<AssetJobJournal::Event> AssetJobJournal::parse(std::string_view text) {
    const auto record = json::parse(text);
    if (!record || !record->is_object()) return std::nullopt;
    const auto* kind = stringMember(*record, "e");
    const auto* job = stringMember(*record, "job");
    if (!kind || !job) return std::nullopt;
    if (*kind == "end") return Ended{*job};
    if (*kind == "item") {
        if (const auto* asset = stringMember(*record, "asset")) return ItemDone{*job, *asset};
        return std::nullopt;
    }
    if (*kind == kEnqueuedLine) {
        const auto description = record->find(kEnqueuedLine);
        if (description == record->end() || description->is_null()) return std::nullopt;
        try {
            return Enqueued{description->get<AssetJobDescription>()};
        } catch (const std::exception&) {
            return std::nullopt;
        }
    }
    return std::nullopt;
}

std::vector<AssetJobJournal::Interrupted> AssetJobJournal::replay(const std::vector<std::string>& lines) {
    std::map<std::string, AssetJobDescription> descriptions;
    std::map<std::string, std::set<std::string>> done;
    std::vector<std::string> order;
    for (const auto& text : lines) {
        const auto event = parse(text);
        if (!event) continue;
        std::visit(Overloaded{
                       [&](const Enqueued& e) {
                           if (!descriptions.contains(e.description.id)) order.push_back(e.description.id);
                           descriptions.insert_or_assign(e.description.id, e.description);
                       },
                       [&](const ItemDone& e) { done[e.jobID].insert(e.assetID); },
                       [&](const Ended& e) {
                           descriptions.erase(e.jobID);
                           done.erase(e.jobID);
                       },
                   },
                   *event);
    }
    std::vector<Interrupted> out;
    std::set<std::string> listed;
    for (const auto& id : order) {
        const auto description = descriptions.find(id);
        // An id ended and enqueued again stands in the order twice; list it once.
        if (description == descriptions.end() || !listed.insert(id).second) continue;
        const auto finished = done.find(id);
        out.push_back({description->second, finished == done.end() ? std::set<std::string>{} : finished->second});
    }
    return out;
}

std::vector<std::string> AssetJobJournal::checkpointLines(const std::vector<Interrupted>& interrupted) {
    std::vector<std::string> out;
    for (const auto& job : interrupted) {
        out.push_back(line(Enqueued{job.description}));
        for (const auto& asset : job.done) out.push_back(line(ItemDone{job.description.id, asset}));
    }
    return out;
}

std::vector<std::string> AssetJobJournal::readLines(const std::filesystem::path& file) {
    std::optional<std::string> bytes;
    try {
        bytes = readRegularFileIfExists(file);
    } catch (const std::exception&) {
        return {};
    }
    if (!bytes || !text::isValidUtf8(*bytes)) return {};
    std::vector<std::string> out;
    std::size_t start = 0;
    while (start <= bytes->size()) {
        const auto end = std::min(bytes->find('\n', start), bytes->size());
        if (end > start) out.push_back(bytes->substr(start, end - start));
        start = end + 1;
    }
    return out;
}

void AssetJobJournal::appendLine(std::string_view text, const std::filesystem::path& file) {
    makeParentFolder(file);
    try {
        appendToFile(file, std::string(text) + '\n', true);
    } catch (const std::exception&) {
    }
}

void AssetJobJournal::rewrite(const std::vector<std::string>& lines, const std::filesystem::path& file) {
    makeParentFolder(file);
    std::string bytes;
    for (const auto& text : lines) bytes += text + '\n';
    try {
        atomicWriteFile(file, bytes);
    } catch (const std::exception&) {
    }
}

} // namespace quillon::core
