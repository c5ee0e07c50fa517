#pragma once

#include "core/palette/LookupEntry.h"
#include "core/palette/LookupResolution.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace quillon::core {

struct LookupTable;
struct LogFieldDefinition;

// Turns loose text (a model's answer, a spoken or typed value, an OCR line, a file name) into one
// entry of a fixed list. Every operation is a pure function of its arguments except the shared
// cache of prepared lists, which serialises itself; all may be called from any thread.
class LookupResolver {
public:
    // Which matcher family a qualified surface ("number: 12", "name: Omega") asks for.
    enum class QualifiedFamily { code, name };

    struct QualifiedSurface {
        QualifiedFamily family;
        std::string remaining; // the raw text after the colon
        bool operator==(const QualifiedSurface&) const = default;
    };

    struct EmbeddedJersey {
        std::string name;
        int number = 0;
        bool operator==(const EmbeddedJersey&) const = default;
    };

    struct OCRJerseyMatch {
        int number = 0;
        LookupEntry entry;
        bool operator==(const OCRJerseyMatch&) const = default;
    };

    // A list of entries with canonicals, tokens, aliases and codes normalised once. Copies share
    // their storage.
    class PreparedEntries {
    public:
        PreparedEntries();
        explicit PreparedEntries(const std::vector<LookupEntry>& entries);

        bool isEmpty() const;
        std::size_t size() const;
        // True when both are copies of one preparation (the shared cache hands out copies).
        bool sharesStorageWith(const PreparedEntries& other) const { return rows_ == other.rows_; }

    private:
        friend class LookupResolver;
        struct Row;
        std::shared_ptr<const std::vector<Row>> rows_;
    };

    static constexpr std::array<std::string_view, 4> codeQualifiers{"jersey", "code", "number", "no"};
    static constexpr int fuzzyLastNameMaxDistance = 2;
    static constexpr std::size_t preparedCacheCapacity = 8;

    // Diacritics folded, lower-cased; letters and numbers kept, every other run one space; no
    // leading or trailing space ("Rock'n'Roll, Vol. 2" -> "rock n roll vol 2").
    static std::string normalize(std::string_view text);

    // "jersey:", "code:", "number:", "no:" ask for codes only, "name:" for names only; empty for any
    // other text, or when nothing follows the colon.
    static std::optional<QualifiedSurface> qualifiedSplit(std::string_view text);

    // The ordered matcher passes (exact, token set, alias, code, single name token) limited to a
    // family; the first pass that finds anything decides.
    static LookupResolution resolution(std::string_view surface, const PreparedEntries& prepared,
                                       std::optional<QualifiedFamily> family);
    // These apply qualifiedSplit first. The list and table forms prepare the entries on every call.
    static LookupResolution resolution(std::string_view surface, const PreparedEntries& prepared);
    static LookupResolution resolution(std::string_view surface, const std::vector<LookupEntry>& among);
    static LookupResolution resolution(std::string_view surface, const LookupTable& table);

    // The entry of a resolved result only.
    static std::optional<LookupEntry> resolve(std::string_view surface, const PreparedEntries& prepared);
    static std::optional<LookupEntry> resolve(std::string_view surface,
                                              const std::vector<LookupEntry>& among);
    static std::optional<LookupEntry> resolve(std::string_view surface, const LookupTable& table);

    // Through the shared first-in-first-out cache of the last `preparedCacheCapacity` lists stored.
    static PreparedEntries cachedPrepared(const std::vector<LookupEntry>& entries);

    // "12" or "#12" -> 12; one to three ASCII digits without a leading zero, so "0" and "07" give
    // nothing.
    static std::optional<int> jerseyNumber(std::string_view token);
    // Holds a letter and is not a jersey number.
    static bool isNameToken(std::string_view text);
    // "Omega #12 Delta" -> ("Omega Delta", 12): exactly one jersey-number word and a name with a
    // letter in it.
    static std::optional<EmbeddedJersey> splitEmbeddedJersey(std::string_view text);

    // Edit distance over user-perceived characters, unit costs.
    static int levenshtein(std::string_view a, std::string_view b);
    // Some word of the surface is close to the entry's surname (its last canonical token).
    static bool fuzzyNameAgrees(std::string_view surface, const LookupEntry& entry);

    // The surface's own resolution, else the entry whose code is the number, provided its surname
    // agrees with the surface.
    static std::optional<LookupEntry> resolveWithJersey(std::string_view surface, std::optional<int> number,
                                                        const std::vector<LookupEntry>& among);
    static std::optional<LookupEntry> resolveWithJersey(std::string_view surface, std::optional<int> number,
                                                        const LookupTable& table);

    // Adjacent number/name word pairs of OCR lines resolved against the entries; one match per entry,
    // in the order found.
    static std::vector<OCRJerseyMatch> jerseyNamePairsFromOCR(const std::vector<std::string>& lines,
                                                              const std::vector<LookupEntry>& among);

    // One entry per distinct normalised canonical value of the table's rows, with the rows' codes.
    static std::vector<LookupEntry> entries(const LookupTable& table);
    // One entry per distinct normalised option of a field schema, with its synonyms and codes.
    static std::vector<LookupEntry> entries(const LogFieldDefinition& fieldDefinition);
};

} // namespace quillon::core
