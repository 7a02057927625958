#include "platform/text.h"

#include <windows.h>

namespace lumivane {

namespace {

template <typename String>
std::vector<String> SplitText(const String& text, const String& separator) {
  std::vector<String> pieces;
  if (text.empty()) return pieces;
  if (separator.empty()) return {text};
  size_t start = 0;
  for (size_t found = text.find(separator); found != String::npos;
       found = text.find(separator, start)) {
    pieces.push_back(text.substr(start, found - start));
    start = found + separator.size();
  }
  pieces.push_back(text.substr(start));
  return pieces;
}

}  // namespace

std::string ToUtf8(const std::wstring& wide) {
  if (wide.empty()) return {};
  const int length = static_cast<int>(wide.size());
  const int size =
      WideCharToMultiByte(CP_UTF8, 0, wide.data(), length, nullptr, 0, nullptr, nullptr);
  if (size <= 0) return {};
  std::string narrow(static_cast<size_t>(size), '\0');
  if (WideCharToMultiByte(CP_UTF8, 0, wide.data(), length, narrow.data(), size, nullptr, nullptr) !=
      size)
    return {};
  return narrow;
}

std::wstring FromUtf8(const std::string& narrow) {
  if (narrow.empty()) return {};
  const int length = static_cast<int>(narrow.size());
  const int size = MultiByteToWideChar(CP_UTF8, 0, narrow.data(), length, nullptr, 0);
  if (size <= 0) return {};
  std::wstring wide(static_cast<size_t>(size), L'\0');
  if (MultiByteToWideChar(CP_UTF8, 0, narrow.data(), length, wide.data(), size) != size) return {};
  return wide;
}

std::vector<std::string> Split(const std::string& text, const std::string& separator) {
  return SplitText(text, separator);
}

std::vector<std::wstring> Split(const std::wstring& text, const std::wstring& separator) {
  return SplitText(text, separator);
}

bool StartsWith(const std::wstring& text, const std::wstring& prefix) {
  return text.compare(0, prefix.size(), prefix) == 0;
}

bool EndsWith(const std::wstring& text, const std::wstring& suffix) {
  return text.size() >= suffix.size() &&
         text.compare(text.size() - suffix.size(), suffix.size(), suffix) == 0;
}

bool EndsWithIgnoringCase(const std::wstring& text, const std::wstring& suffix) {
  return text.size() >= suffix.size() &&
         CompareStringOrdinal(text.c_str() + (text.size() - suffix.size()),
                              static_cast<int>(suffix.size()), suffix.c_str(),
                              static_cast<int>(suffix.size()), TRUE) == CSTR_EQUAL;
}

std::wstring ReplacePlaceholder(const std::wstring& pattern, const std::wstring& text,
                                size_t maxLength) {
  std::wstring result = pattern;
  const size_t placeholder = result.find(L"%s");
  if (placeholder != std::wstring::npos) result.replace(placeholder, 2, text);
  if (result.size() > maxLength) result.resize(maxLength);
  return result;
}

std::wstring Quoted(const std::wstring& text) { return L"\"" + text + L"\""; }

}  // namespace lumivane
