#include "app/shell/DragProvider.h"

#include <QMimeDatabase>
#include <QMimeType>

namespace quillon::app {

QByteArray DragProvider::absoluteString(const std::filesystem::path& url) {
    std::error_code error;
    std::filesystem::path absolute = url.is_absolute() ? url : std::filesystem::absolute(url, error);
    if (error) absolute = url;
    const std::string& bytes = absolute.native();
    // The characters a path segment may hold as they are, besides the unreserved ones.
    return QByteArrayLiteral("file://") + QByteArray(bytes.data(), static_cast<qsizetype>(bytes.size()))
                                               .toPercentEncoding(QByteArrayLiteral("/!$&'()*+,;=:@"));
}

std::unique_ptr<QMimeData> DragProvider::pasteboardItem(const std::filesystem::path& url) {
    return pasteboardItems(std::span<const std::filesystem::path>(&url, 1));
}

std::unique_ptr<QMimeData> DragProvider::pasteboardItems(std::span<const std::filesystem::path> urls) {
    auto data = std::make_unique<QMimeData>();
    if (urls.empty()) return data;
    QByteArray list;
    for (const std::filesystem::path& url : urls)
        list += absoluteString(url) + QByteArrayLiteral("\r\n");
    data->setData(QString::fromLatin1(kFileURLType), list);
    return data;
}

DragProvider::ItemProvider DragProvider::itemProvider(const std::filesystem::path& url, Reachability) {
    ItemProvider provider;
    const std::string name = url.filename().native();
    provider.suggestedName = QString::fromUtf8(name.data(), static_cast<qsizetype>(name.size()));
    provider.data = pasteboardItem(url);
    return provider;
}

std::vector<DragProvider::ItemProvider> DragProvider::itemProviders(std::span<const std::filesystem::path> urls,
                                                                    Reachability reachability) {
    std::vector<ItemProvider> providers;
    providers.reserve(urls.size());
    for (const std::filesystem::path& url : urls)
        providers.push_back(itemProvider(url, reachability));
    return providers;
}

QString DragProvider::contentTypeIdentifier(const std::filesystem::path& url) {
    const std::string extension = url.extension().native();
    if (extension.size() > 1) {
        const QMimeDatabase database;
        const QMimeType type = database.mimeTypeForFile(
            QStringLiteral("file") + QString::fromUtf8(extension.data(), static_cast<qsizetype>(extension.size())),
            QMimeDatabase::MatchExtension);
        if (type.isValid() && !type.isDefault() && type.inherits(QString::fromLatin1(kGenericDataType)))
            return type.name();
    }
    return QString::fromLatin1(kGenericDataType);
}

} // namespace quillon::app
