#include "core/common/Error.h"
#include "core/common/AssetID.h"
#include "core/concurrency/CancellationError.h"
#include "core/media/MediaFingerprinter.h"
#include "core/palette/LogSelectorProfile.h"
#include "core/palette/LogSelectorProfileStore.h"
#include "core/platform/FileIO.h"
#include "core/platform/ProcessRunner.h"
#include "core/projects/ClipProject.h"
#include "core/projects/ProjectStore.h"
#include "identity/ClipRef.h"
#include "support/CaughtError.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <stop_token>
#include <string>

namespace quillon::core {
namespace {

// Each core error type, thrown by a real failing call, is caught by one catch of core::Error with its
// domain, its kind and the description it has always had.
TEST(CoreError, EveryCoreFailureIsCaughtAsOneErrorWithDomainKindAndText) {
    test::TempDir dir;
    const std::string absent = (dir.path() / "absent.mov").string();
    std::stop_source stopped;
    stopped.request_stop();
    LogSelectorProfile builtin;
    builtin.name = "Interview";
    builtin.isBuiltin = true;
    ClipProject unnamed(ClipProject::Init{.id = "../x", .name = "n"});
    ClipProject notFinite(ClipProject::Init{.id = "p1", .name = "n"});
    notFinite.suggestedTierThreshold = std::numeric_limits<double>::infinity();

    test::expectEachCaught({
        {"DecodingError",
         [] { identity::ClipRef::decode("key@9-2"); },
         {"QuillonIdentity.Decoding", 0, "not a clip reference: key@9-2"}},
        {"FileError",
         [&] { readFile(absent); },
         {"QuillonCore.File", 0, "open " + absent + ": No such file or directory"}},
        {"CancellationError",
         [&] { ProcessRunner::run("/bin/sleep", {"5"}, stopped.get_token()); },
         {"QuillonCore.Cancellation", 0, "cancelled"}},
        {"ProjectError invalidID",
         [&] { ProjectStore(dir.path()).upsert(unnamed); },
         {"QuillonCore.Project", 0, "project id \"../x\" cannot name a project file"}},
        {"ProjectError notEncodable",
         [&] { ClipProject::encode(notFinite); },
         {"QuillonCore.Project", 1, "project p1 holds a number that is not finite"}},
        {"FingerprintError",
         [&] { MediaFingerprinter::fingerprint(absent); },
         {"QuillonCore.Fingerprint", 0, "the size of " + absent + " could not be read"}},
        {"ProfileDocumentError",
         [] { LogSelectorProfile::fromDocument("[]"); },
         {"QuillonCore.ProfileDocument", 0, "document: expected an object, found array"}},
        {"LogSelectorProfileStoreError",
         [&] {
             LogSelectorProfileStore(dir.path() / "profiles", dir.path() / "bundles").save(builtin, false);
         },
         {"QuillonCore.LogSelectorProfileStore", 0,
          "cannot save over built-in profile 'Interview' \xE2\x80\x94 duplicate it first"}},
    });
}

} // namespace
} // namespace quillon::core
