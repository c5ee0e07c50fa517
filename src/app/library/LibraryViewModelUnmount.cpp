// GIO first: its headers name struct members "signals", which Qt defines as a macro.
#include <gio/gio.h>

#include "app/library/LibraryViewModelUnmount.h"

#include "app/library/LibraryViewModel.h"
#include "app/library/LibraryViewModelRouting.h"
#include "core/common/Log.h"
#include "index/routing/MemberIndexHandles.h"

#include <memory>

namespace quillon::app {

namespace {

struct GFree {
    void operator()(char* text) const { g_free(text); }
};

void onMountPreUnmount(GVolumeMonitor*, GMount* mount, gpointer self) {
    GFile* root = g_mount_get_root(mount);
    if (!root) return;
    const std::unique_ptr<char, GFree> path(g_file_get_path(root));
    g_object_unref(root);
    if (path) static_cast<LibraryViewModelUnmount*>(self)->volumeWillUnmount(path.get());
}

} // namespace

LibraryViewModelUnmount::LibraryViewModelUnmount(LibraryViewModel& model) : model_(model) {
    GVolumeMonitor* monitor = g_volume_monitor_get();
    if (!monitor) return;
    monitor_ = monitor;
    preUnmountHandler_ =
        g_signal_connect(monitor, "mount-pre-unmount", G_CALLBACK(onMountPreUnmount), static_cast<gpointer>(this));
}

LibraryViewModelUnmount::~LibraryViewModelUnmount() {
    if (!monitor_) return;
    if (preUnmountHandler_ != 0) g_signal_handler_disconnect(monitor_, preUnmountHandler_);
    g_object_unref(monitor_);
}

void LibraryViewModelUnmount::volumeWillUnmount(const std::filesystem::path& mountPoint) {
    core::log::debug("member index handles of {} closed before its unmount", mountPoint.string());
    model_.routing().members().drainMemberIndexHandles(mountPoint);
}

} // namespace quillon::app
