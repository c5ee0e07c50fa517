#include <gio/gio.h>

#include "app/views/menus/OpenWithApps.h"

#include "app/shell/DragProvider.h"
#include "core/common/Text.h"

#include <algorithm>
#include <map>
#include <memory>

namespace quillon::app {

namespace {

struct ObjectUnref {
    void operator()(gpointer object) const { g_object_unref(object); }
};

std::string nameOf(GAppInfo* info) {
    if (const char* display = g_app_info_get_display_name(info); display && *display) return display;
    if (const char* name = g_app_info_get_name(info); name && *name) return name;
    std::string id = g_app_info_get_id(info) ? g_app_info_get_id(info) : "";
    return std::filesystem::path(id).stem().string();
}

} // namespace

std::vector<OpenWithApps::Entry> OpenWithApps::choose(std::vector<Entry> entries) {
    std::map<std::string, Entry> unique;
    for (auto& entry : entries) unique.try_emplace(entry.appID, std::move(entry));
    std::vector<Entry> kept;
    for (auto& [id, entry] : unique) {
        if (kept.size() == maxEntries) break;
        kept.push_back(std::move(entry));
    }
    std::sort(kept.begin(), kept.end(),
              [](const Entry& a, const Entry& b) { return core::text::naturalLess(a.displayName, b.displayName); });
    return kept;
}

std::vector<OpenWithApps::Entry> OpenWithApps::candidates(const std::filesystem::path& file) {
    const std::string type = DragProvider::contentTypeIdentifier(file).toStdString();
    std::vector<Entry> entries;
    GList* all = g_app_info_get_all_for_type(type.c_str());
    for (GList* item = all; item; item = item->next) {
        auto* info = static_cast<GAppInfo*>(item->data);
        if (const char* id = g_app_info_get_id(info)) entries.push_back({id, nameOf(info)});
    }
    g_list_free_full(all, g_object_unref);
    return choose(std::move(entries));
}

bool OpenWithApps::open(const std::filesystem::path& file, const std::string& appID) {
    GList* all = g_app_info_get_all();
    GAppInfo* chosen = nullptr;
    for (GList* item = all; item; item = item->next) {
        auto* info = static_cast<GAppInfo*>(item->data);
        const char* id = g_app_info_get_id(info);
        if (id && appID == id) chosen = G_APP_INFO(g_object_ref(info));
    }
    g_list_free_full(all, g_object_unref);
    if (!chosen) return false;
    std::unique_ptr<GAppInfo, ObjectUnref> app(chosen);
    std::unique_ptr<GFile, ObjectUnref> target(g_file_new_for_path(file.c_str()));
    GList files{target.get(), nullptr, nullptr};
    GError* error = nullptr;
    const bool launched = g_app_info_launch(app.get(), &files, nullptr, &error);
    if (error) g_error_free(error);
    return launched;
}

std::filesystem::path OpenWithApps::applicationsFolder() {
    return std::filesystem::path("/usr/share/applications");
}

} // namespace quillon::app
