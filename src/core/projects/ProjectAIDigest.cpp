#include "core/projects/ProjectAIDigest.h"

#include "core/common/DecodingError.h"
#include "core/common/JsonFields.h"
#include "core/common/Text.h"
#include "core/subjects/ProjectFields.h"

#include <nlohmann/json.hpp>

namespace quillon::core {

namespace {

const nlohmann::json* objectList(const nlohmann::json& j, const char* key) {
    const nlohmann::json* v = JsonFields::member(j, key);
    if (!v) return nullptr;
    if (!v->is_array()) throw DecodingError::dataCorrupted(std::string("\"") + key + "\" is not a list");
    for (const auto& e : *v)
        if (!e.is_object())
            throw DecodingError::dataCorrupted(std::string("\"") + key +
                                               "\" holds a value that is not an object");
    return v;
}

std::string joined(const std::vector<std::string>& parts, std::string_view separator) {
    std::string out;
    for (std::size_t i = 0; i < parts.size(); ++i) {
        if (i) out += separator;
        out += parts[i];
    }
    return out;
}

} // namespace

std::string ProjectAIDigest::renderedText() const {
    std::vector<std::string> sections;
    if (std::string text = text::trimmed(overview); !text.empty()) sections.push_back(std::move(text));
    if (!chapters.empty()) {
        std::vector<std::string> lines{"CHAPTERS"};
        for (std::size_t i = 0; i < chapters.size(); ++i) {
            const Chapter& c = chapters[i];
            std::string line = std::to_string(i + 1) + ". " + c.title;
            const bool hasFrom = c.fromClip && !c.fromClip->empty();
            if (hasFrom && c.toClip && !c.toClip->empty()) line += " (" + *c.fromClip + " \u2192 " + *c.toClip + ")";
            else if (hasFrom) line += " (from " + *c.fromClip + ")";
            lines.push_back(std::move(line));
            if (std::string summary = text::trimmed(c.summary); !summary.empty()) lines.push_back("   " + summary);
        }
        sections.push_back(joined(lines, "\n"));
    }
    if (!entities.empty()) {
        std::vector<std::string> lines{"KEY ENTITIES"};
        for (const Entity& e : entities) {
            std::string line = "\u2022 " + e.name;
            if (e.clipCount && *e.clipCount > 0)
                line += " \u2014 " + std::to_string(*e.clipCount) + " clip" + (*e.clipCount == 1 ? "" : "s");
            if (e.highlights)
                if (std::string h = text::trimmed(*e.highlights); !h.empty()) line += ". " + h;
            lines.push_back(std::move(line));
        }
        sections.push_back(joined(lines, "\n"));
    }
    if (!themes.empty()) {
        std::vector<std::string> lines{"THEMES"};
        for (const auto& theme : themes) lines.push_back("\u2022 " + theme);
        sections.push_back(joined(lines, "\n"));
    }
    return joined(sections, "\n\n");
}

void to_json(nlohmann::json& j, const ProjectAIDigest& d) {
    j = nlohmann::json::object();
    j["overview"] = d.overview;
    if (!d.chapters.empty()) {
        nlohmann::json list = nlohmann::json::array();
        for (const auto& c : d.chapters) {
            nlohmann::json o = {{"title", c.title}, {"summary", c.summary}};
            if (c.fromClip) o["from_clip"] = *c.fromClip;
            if (c.toClip) o["to_clip"] = *c.toClip;
            list.push_back(std::move(o));
        }
        j["chapters"] = std::move(list);
    }
    if (!d.entities.empty()) {
        nlohmann::json list = nlohmann::json::array();
        for (const auto& e : d.entities) {
            nlohmann::json o = {{"name", e.name}};
            if (e.clipCount) o["clip_count"] = *e.clipCount;
            if (e.highlights) o["highlights"] = *e.highlights;
            list.push_back(std::move(o));
        }
        j["entities"] = std::move(list);
    }
    if (!d.themes.empty()) j["themes"] = d.themes;
    if (!d.jerseyPairs.empty()) j["jersey_pairs"] = d.jerseyPairs;
    if (d.model) j["model"] = *d.model;
    j["generated_at"] = unixSeconds(d.generatedAt);
}

void from_json(const nlohmann::json& j, ProjectAIDigest& d) {
    if (!j.is_object()) throw DecodingError::dataCorrupted("AI digest: not an object");
    ProjectAIDigest out;
    out.overview = ProjectFields::requiredText(j, "overview");
    if (const auto* list = objectList(j, "chapters")) {
        for (const auto& c : *list)
            out.chapters.push_back(
                {ProjectFields::requiredText(c, "title"), ProjectFields::strictText(c, "from_clip"),
                 ProjectFields::strictText(c, "to_clip"), ProjectFields::requiredText(c, "summary")});
    }
    if (const auto* list = objectList(j, "entities")) {
        for (const auto& e : *list)
            out.entities.push_back({ProjectFields::requiredText(e, "name"),
                                    ProjectFields::strictInteger(e, "clip_count"),
                                    ProjectFields::strictText(e, "highlights")});
    }
    out.themes = ProjectFields::strictTextList(j, "themes").value_or(std::vector<std::string>{});
    out.jerseyPairs = ProjectFields::strictTextList(j, "jersey_pairs").value_or(std::vector<std::string>{});
    out.model = ProjectFields::strictText(j, "model");
    out.generatedAt = ProjectFields::readUnixDate(j, "generated_at");
    d = std::move(out);
}

} // namespace quillon::core
