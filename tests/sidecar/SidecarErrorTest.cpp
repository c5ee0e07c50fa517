#include "sidecar/files/SidecarIO.h"
#include "sidecar/xmp/XMPReader.h"
#include "support/CaughtError.h"

#include <gtest/gtest.h>

#include <string>

namespace quillon::sidecar {
namespace {

// The sidecar's error types are caught by one catch of core::Error with their domain, kind and text.
TEST(SidecarError, EverySidecarFailureIsCaughtAsOneErrorWithDomainKindAndText) {
    test::expectEachCaught({
        {"empty packet",
         [] { XMPReader::parse(""); },
         {"QuillSidecar.XMP", 1, "Failed to parse XMP: no element found"}},
        {"hung volume",
         [] { throw core::IOLanes::Failure::volumeUnresponsive(SidecarIO::failureWords, "/Card"); },
         {"QuillonSidecar.IO", 0, "sidecar volume unresponsive: /Card"}},
        {"refused volume",
         [] { throw core::IOLanes::Failure::volumeUnreachable(SidecarIO::failureWords, "/Card"); },
         {"QuillonSidecar.IO", 2, "sidecar volume unreachable: /Card"}},
    });
}

} // namespace
} // namespace quillon::sidecar
