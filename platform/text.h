#pragma once
// Conversions between UTF-16 and UTF-8, the "%s" of a text, and the splitting of ";"-separated
// lists and member names.

#include <string>
#include <vector>

namespace lumivane {

// The UTF-8 form of the whole of |wide|, embedded zero characters included. Empty on empty input
// or when the conversion fails.
std::string ToUtf8(const std::wstring& wide);

// The UTF-16 form of the whole of |narrow|, with the same rules as ToUtf8.
std::wstring FromUtf8(const std::string& narrow);

bool StartsWith(const std::wstring& text, const std::wstring& prefix);
bool EndsWith(const std::wstring& text, const std::wstring& suffix);
// The same with the file system's disregard of letter case.
bool EndsWithIgnoringCase(const std::wstring& text, const std::wstring& suffix);

// |pattern| with its first "%s" replaced by |text|, cut to |maxLength| characters. The text is
// replaced, not formatted: neither a translated pattern nor the text is ever read as a format.
std::wstring ReplacePlaceholder(const std::wstring& pattern, const std::wstring& text,
                                size_t maxLength);

// |text| enclosed in quotation marks.
std::wstring Quoted(const std::wstring& text);

// The pieces of |text| between exact occurrences of |separator|. Empty text gives no piece at all;
// otherwise empty pieces count: a trailing separator gives an empty last piece.
std::vector<std::string> Split(const std::string& text, const std::string& separator);
std::vector<std::wstring> Split(const std::wstring& text, const std::wstring& separator);

}  // namespace lumivane
