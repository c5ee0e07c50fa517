#include <gio/gio.h>

#include "app/shell/FileReveal.h"

#include <QDesktopServices>
#include <QUrl>

namespace quillon::app {

namespace {

QUrl fileURL(const std::filesystem::path& path) {
    return QUrl::fromLocalFile(QString::fromStdString(path.string()));
}

// The file manager's ShowItems call on the session bus.
bool showItem(const std::filesystem::path& file) {
    GError* error = nullptr;
    GDBusConnection* bus = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, &error);
    if (!bus) {
        if (error) g_error_free(error);
        return false;
    }
    const QByteArray uri = fileURL(file).toEncoded();
    GVariantBuilder uris;
    g_variant_builder_init(&uris, G_VARIANT_TYPE("as"));
    g_variant_builder_add(&uris, "s", uri.constData());
    GVariant* reply = g_dbus_connection_call_sync(
        bus, "org.freedesktop.FileManager1", "/org/freedesktop/FileManager1", "org.freedesktop.FileManager1",
        "ShowItems", g_variant_new("(ass)", &uris, ""), nullptr, G_DBUS_CALL_FLAGS_NONE, 2000, nullptr, &error);
    g_object_unref(bus);
    if (error) g_error_free(error);
    if (!reply) return false;
    g_variant_unref(reply);
    return true;
}

} // namespace

bool FileReveal::open(const std::filesystem::path& file) {
    return QDesktopServices::openUrl(fileURL(file));
}

bool FileReveal::reveal(const std::filesystem::path& file) {
    return showItem(file) || openEnclosingFolder(file);
}

bool FileReveal::openEnclosingFolder(const std::filesystem::path& file) {
    return QDesktopServices::openUrl(fileURL(file.parent_path()));
}

} // namespace quillon::app
