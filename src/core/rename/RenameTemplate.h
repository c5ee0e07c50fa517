#pragma once

#include "core/rename/RenameContext.h"
#include "core/time/UnixTime.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace quillon::core {

// The file-name template language: plain text in which {name} or {name:argument} stands for a value of the
// file being named. A token is a "{" and the first "}" after it; a "{" without one is literal text.
// Token names ignore case; names that are not built in are log-field tokens. Pure: nothing fails.
class RenameTemplate {
public:
    RenameTemplate() = delete;

    // UTF-8 byte budget of a whole file name (base, sequence number and extension).
    static constexpr std::int64_t maxFilenameBytes = 240;
    static constexpr std::string_view defaultTemplate = "{date:YYMMDD}_{reel}_{scene}_{shot}_{take}_{original}";

    // The template rendered from the context and sanitised, not capped.
    static std::string render(std::string_view templateText, const RenameContext& context);
    // The value of one token (its text without braces), not sanitised; description tokens strip
    // `stripNames` from the AI text.
    static std::string tokenValue(std::string_view token, const RenameContext& context,
                                  const std::vector<std::string>& stripNames);
    // The text made safe as one file-name component: line breaks and tabs become spaces, the nine
    // characters / \ : * ? " < > | become "-", other control characters go, each run of spaces, "_"
    // and "-" keeps its first character, those are trimmed from both ends; the result is in NFC.
    static std::string sanitise(std::string_view text);
    // Whether the template writes the subjects: through a field token of one of the context's subject
    // field keys, or a player or players token.
    static bool subjectsReferenced(std::string_view templateText, const RenameContext& context);
    // The context's subject strip names when the template writes subjects, else none.
    static std::vector<std::string> subjectStripNames(std::string_view templateText, const RenameContext& context);

    // The calendar day "YYYY-MM-DD" of the date in the machine's current time zone (Gregorian); empty
    // for a date the calendar cannot represent (not finite, or beyond the system's time range).
    static std::string isoDay(UnixTime date);
};

} // namespace quillon::core
