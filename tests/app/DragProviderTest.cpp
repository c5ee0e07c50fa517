#include "app/shell/DragProvider.h"

#include <QUrl>
#include <gtest/gtest.h>

#include <string>
#include <vector>

using quillon::app::DragProvider;
namespace fs = std::filesystem;

namespace {

const QString kUriList = QStringLiteral("text/uri-list");

} // namespace

TEST(DragProvider, PasteboardItemsCarryEveryFileAsAUriListLine) {
    const std::vector<fs::path> urls{"/media/card/A001 take#2.mov", "/media/card/100%/b.mp4",
                                     "/media/card/caf\xC3\xA9.mov"};
    const std::unique_ptr<QMimeData> data = DragProvider::pasteboardItems(urls);
    EXPECT_EQ(data->formats(), QStringList{kUriList});
    EXPECT_EQ(data->data(kUriList), QByteArrayLiteral("file:///media/card/A001%20take%232.mov\r\n"
                                                      "file:///media/card/100%25/b.mp4\r\n"
                                                      "file:///media/card/caf%C3%A9.mov\r\n"));
    // A receiver reading the list gets the same files back, in order.
    const QList<QUrl> read = data->urls();
    ASSERT_EQ(read.size(), 3);
    for (qsizetype i = 0; i < read.size(); ++i)
        EXPECT_EQ(read[i].toLocalFile().toStdString(), urls[static_cast<std::size_t>(i)].native());

    EXPECT_EQ(DragProvider::pasteboardItem(urls[1])->data(kUriList),
              QByteArrayLiteral("file:///media/card/100%25/b.mp4\r\n"));
    EXPECT_TRUE(DragProvider::pasteboardItems({})->formats().isEmpty());
}

TEST(DragProvider, FileNamesThatAreNotUtf8KeepTheirBytes) {
    const fs::path url("/media/card/clip\xFF\xFE.mov");
    EXPECT_EQ(DragProvider::absoluteString(url), QByteArrayLiteral("file:///media/card/clip%FF%FE.mov"));
    const QByteArray list = DragProvider::pasteboardItem(url)->data(kUriList);
    EXPECT_EQ(list, QByteArrayLiteral("file:///media/card/clip%FF%FE.mov\r\n"));
    EXPECT_EQ(QByteArray::fromPercentEncoding(list.mid(7).chopped(2)).toStdString(), url.native());
}

TEST(DragProvider, ItemProvidersAreNamedAfterTheFileAndDeliverItsURL) {
    const std::vector<fs::path> urls{"/media/card/A001.mov", "/home/u/Clips/b c.mxf"};
    for (DragProvider::Reachability reachability :
         {DragProvider::Reachability::unknown, DragProvider::Reachability::knownOffline}) {
        const std::vector<DragProvider::ItemProvider> providers = DragProvider::itemProviders(urls, reachability);
        ASSERT_EQ(providers.size(), 2u);
        EXPECT_EQ(providers[0].suggestedName, QStringLiteral("A001.mov"));
        EXPECT_EQ(providers[1].suggestedName, QStringLiteral("b c.mxf"));
        EXPECT_EQ(providers[0].data->formats(), QStringList{kUriList});
        EXPECT_EQ(providers[0].data->data(kUriList), QByteArrayLiteral("file:///media/card/A001.mov\r\n"));
        EXPECT_EQ(providers[1].data->data(kUriList), QByteArrayLiteral("file:///home/u/Clips/b%20c.mxf\r\n"));
    }
    EXPECT_TRUE(DragProvider::itemProviders({}, DragProvider::Reachability::unknown).empty());
}

TEST(DragProvider, ContentTypeByExtension) {
    struct Case {
        const char* path;
        const char* type;
    };
    const Case cases[] = {
        {"/media/card/A001.mov", "video/quicktime"},
        {"/media/card/A001.MP4", "video/mp4"},
        {"/media/card/still.jpg", "image/jpeg"},
        {"/media/card/notes.txt", "text/plain"},
        {"/media/card/backup.tar.gz", "application/gzip"}, // the last extension only
        {"/media/card/README", "application/octet-stream"},
        {"/media/card/.hidden", "application/octet-stream"},
        {"/media/card/trailing.", "application/octet-stream"},
        {"/media/card/clip.qqzz9", "application/octet-stream"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(DragProvider::contentTypeIdentifier(c.path).toStdString(), c.type) << c.path;
}
