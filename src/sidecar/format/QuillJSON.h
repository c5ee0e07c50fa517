#pragma once

#include "core/time/UnixTime.h"
#include "sidecar/format/AIBlock.h"
#include "sidecar/format/Assertion.h"
#include "sidecar/format/MediaBlock.h"
#include "sidecar/format/UserBlock.h"

#include <nlohmann/json_fwd.hpp>

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace quillon::sidecar {

// Failure policy of the sidecar module: a document that does not decode throws core::DecodingError (an
// XMP packet that is not XML, XMPParseError); a file that cannot be read or written throws
// core::FileError, and a volume that does not answer in time core::IOLanes::Failure. A write that throws
// leaves the old file in place. An optional block of a document that does not read is absent rather than
// thrown, so one bad block does not cost the rest of the document.

// The JSON sidecar document beside a clip's media file: media facts, AI results, user metadata and
// assertions. A plain value.
struct QuillJSON {
    using MediaBlock = sidecar::MediaBlock;
    using Assertion = sidecar::Assertion;
    using AIBlock = sidecar::AIBlock;
    using UserBlock = sidecar::UserBlock;

    // Parsing limits: deeper nesting is not JSON; a larger file is not read.
    static constexpr std::size_t kMaxDepth = 256;
    static constexpr std::size_t kMaxFileBytes = 64 * 1024 * 1024;

    std::int64_t quillVersion = 1;
    std::string schemaVersion = "2.1";
    std::optional<std::string> generator;
    core::UnixTime indexedAt{}; // written to whole seconds
    MediaBlock media;
    std::optional<AIBlock> ai;
    std::optional<UserBlock> user;
    std::optional<std::vector<Assertion>> assertions;

    // "Quillon/" and the application's version text.
    static std::string currentGenerator();
    // The top-level keys the format owns; every other top-level key survives a rewrite.
    static const std::set<std::string, std::less<>>& ownedTopLevelKeys();

    // The format's encoder: pretty-printed canonical JSON (sorted keys, "/" unescaped).
    static std::string encode(const nlohmann::json& value);
    // The format's parser: bounded nesting; empty when the text is not JSON.
    static std::optional<nlohmann::json> parse(std::string_view text);
    // The date rule of "indexed_at": ISO 8601 in UTC to whole seconds, fraction dropped.
    static std::string formatDate(core::UnixTime time);
    // Reads an ISO 8601 date-time with "Z" or an offset, fraction of a second allowed.
    static std::optional<core::UnixTime> parseDate(std::string_view text);

    // Decodes a document from file bytes; throws DecodingError when they are not a readable document.
    static QuillJSON decode(std::string_view bytes);
    // The bytes of the document alone (no foreign keys).
    std::string encoded() const;

    // The bytes to store over a file whose current bytes are `existing`: the file's foreign top-level
    // keys and its assertions are kept. Never fails on a bad existing file.
    static std::string encodePreservingUnknownKeys(const QuillJSON& document,
                                                   const std::optional<std::string>& existing);
    // Replaces the file atomically through a hidden temporary sibling, keeping its foreign keys and
    // assertions (an unreadable file counts as absent). Throws core::FileError; the old file then stays.
    void write(const std::filesystem::path& path) const;
    // Reads a sidecar file (a regular file, not through a symbolic link, at most kMaxFileBytes). Throws
    // core::FileError or DecodingError.
    static QuillJSON read(const std::filesystem::path& path);

    // Same media, AI and user content; the version, schema, generator, indexed_at and assertions aside.
    bool contentEquals(const QuillJSON& other) const;
    bool operator==(const QuillJSON&) const = default;

    // One assertion per namespace and key (the later "asserted_at" text, then the greater "asserted_by",
    // then the one met first), sorted by namespace then key. Empty or both absent: absent.
    static std::optional<std::vector<Assertion>>
    mergeAssertions(const std::optional<std::vector<Assertion>>& first,
                    const std::optional<std::vector<Assertion>>& second);
};

void to_json(nlohmann::json& j, const QuillJSON& document);
// Throws DecodingError when the value is not an object or "indexed_at" or "media" do not read; "ai",
// "user" and "assertions" that do not read are absent.
void from_json(const nlohmann::json& j, QuillJSON& document);

} // namespace quillon::sidecar
