#pragma once

#include <QByteArray>
#include <QMimeData>
#include <QString>

#include <filesystem>
#include <memory>
#include <span>
#include <vector>

namespace quillon::app {

// The drag data that carries clip files out of the application, and the type of a clip's file.
// Files travel as "text/uri-list"; types are MIME type names.
class DragProvider {
public:
    // What the caller knows of the volume that holds the files. It does not change what is built.
    enum class Reachability { unknown, knownOffline };

    // The file-URL type: the format under which file URLs travel.
    static constexpr const char* kFileURLType = "text/uri-list";
    // The type of generic data.
    static constexpr const char* kGenericDataType = "application/octet-stream";

    // An item that offers a drag source its data under the file-URL type, with the name a receiver
    // may give the file.
    struct ItemProvider {
        QString suggestedName;
        std::unique_ptr<QMimeData> data;
    };

    // "file://" and the absolute path, its bytes percent-encoded, so any file name survives.
    static QByteArray absoluteString(const std::filesystem::path& url);

    // Drag data holding the URL under the file-URL type.
    static std::unique_ptr<QMimeData> pasteboardItem(const std::filesystem::path& url);
    // Drag data holding every URL, one uri-list line each, in order; no formats for an empty list.
    static std::unique_ptr<QMimeData> pasteboardItems(std::span<const std::filesystem::path> urls);
    // A provider named after the URL's last path component whose one format, the file-URL type,
    // delivers the URL's absolute string (as a uri-list line).
    static ItemProvider itemProvider(const std::filesystem::path& url, Reachability reachability);
    static std::vector<ItemProvider> itemProviders(std::span<const std::filesystem::path> urls,
                                                   Reachability reachability);
    // The MIME type for the URL's file-name extension when there is one and it names a file type;
    // generic data otherwise.
    static QString contentTypeIdentifier(const std::filesystem::path& url);
};

} // namespace quillon::app
