// Feeds arbitrary bytes to the sidecar reader, the rewrite that keeps a file's foreign keys and the merge.
// Anything but a clean rejection (DecodingError) or a consistent result stops the run.

#include "sidecar/format/QuillJSON.h"
#include "sidecar/merge/SidecarMerge.h"

#include "core/common/DecodingError.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

using namespace quillon;
using sidecar::QuillJSON;

namespace {

const QuillJSON& reference() {
    static const QuillJSON doc = [] {
        QuillJSON d;
        d.indexedAt = core::unixTime(1700000000);
        d.media.filename = "A001.mov";
        d.media.type = "video";
        d.user.emplace();
        d.user->title = "reference";
        d.user->markers = std::vector<sidecar::Marker>{sidecar::Marker("m1", 10, 0, "red", {}, {}, {},
                                                                       sidecar::LogSource::user, false,
                                                                       core::unixTime(1), core::unixTime(2))};
        return d;
    }();
    return doc;
}

void check(bool condition) {
    if (!condition) std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string bytes(reinterpret_cast<const char*>(data), size);

    // A rewrite over any file writes a document whose content is the reference's.
    const std::string rewritten = QuillJSON::encodePreservingUnknownKeys(reference(), bytes);
    check(QuillJSON::decode(rewritten).contentEquals(reference()));

    QuillJSON read;
    try {
        read = QuillJSON::decode(bytes);
    } catch (const core::DecodingError&) {
        return 0;
    }
    // Reading is stable after one write: what was read once writes and reads back the same.
    const QuillJSON once = QuillJSON::decode(read.encoded());
    check(QuillJSON::decode(once.encoded()) == once);

    // The merge takes the same document from either side.
    const QuillJSON ab = sidecar::reconcileQuillJSON(read, 1, reference(), 2);
    check(ab == sidecar::reconcileQuillJSON(reference(), 2, read, 1));
    (void)sidecar::reconcileQuillJSON(read, 5, read, 5);
    return 0;
}
