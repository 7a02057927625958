/*
 * Splits path texts at either separator into a list of components and joins the list with single
 * backslashes, so that differently written paths come out alike. The network prefix is no
 * component: a flag set while splitting brings it back when joining.
 */
#include "platform/path_parts.h"

#include "platform/text.h"

namespace lumivane {

namespace {

bool IsSeparator(wchar_t c) { return c == L'\\' || c == L'/'; }

}  // namespace

PathParts& PathParts::Append(const std::wstring& text) {
  if (text.empty()) return *this;
  size_t first = 0;
  while (first < text.size() && IsSeparator(text[first])) ++first;
  // Counts only while no component is held: \\server\share sets the prefix, \\\server does not,
  // and \\share appended to C:\Data gives C:\Data\share.
  if (first == 2 && components_.empty()) uncPrefix_ = true;
  size_t i = first;
  while (i < text.size()) {
    size_t end = i;
    while (end < text.size() && !IsSeparator(text[end])) ++end;
    if (end > i) components_.push_back(text.substr(i, end - i));
    i = end + 1;
  }
  return *this;
}

void PathParts::RemoveLast() {
  if (!components_.empty()) components_.pop_back();
}

std::wstring PathParts::Last() const {
  return components_.empty() ? std::wstring() : components_.back();
}

std::wstring PathParts::Join() const {
  std::wstring joined;
  for (const std::wstring& component : components_) {
    joined += component;
    joined += L'\\';
  }
  if (!joined.empty()) joined.pop_back();
  // Put in front last, so the prefix is never taken for a trailing separator.
  if (uncPrefix_) joined.insert(0, L"\\\\");
  return joined;
}

std::string PathParts::JoinUtf8() const { return ToUtf8(Join()); }

std::wstring NormalizePath(const std::wstring& text) { return PathParts(text).Join(); }

}  // namespace lumivane
