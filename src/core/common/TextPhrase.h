#pragma once

#include <cstddef>
#include <string>
#include <string_view>

// Whole-word phrase matching: texts are compared in a form that keeps only letters and numbers.
namespace quillon::core::text {

// Lower-cased (Unicode default rules) and reduced to its letter and number characters (user-perceived
// characters whose base has the Unicode letter or number property), every other run made one space;
// always begins and ends with one space ("Goal!! (2nd half)" -> " goal 2nd half ", "" -> " ").
std::string phraseNormalized(std::string_view text);

// The number of letter and number characters of the text's phrase form.
std::size_t phraseLength(std::string_view text);

// True when the phrase form of `phrase`, without its outer spaces, is not empty and occurs in
// `normalizedText` (already in phrase form) with one space before and one after it: whole words only.
bool containsPhrase(std::string_view normalizedText, std::string_view phrase);

} // namespace quillon::core::text
