#pragma once
// The one path type of the installer: every location is normalised and joined through it.

#include <string>
#include <vector>

namespace lumivane {

// A path as its components. Backslashes and slashes both separate; empty components leave no
// trace, so joining gives single backslashes and no trailing separator. A path that began with
// exactly two separators keeps them as a network prefix.
class PathParts {
 public:
  PathParts() = default;
  explicit PathParts(const std::wstring& text) { Append(text); }

  // Adds the components of |text|; empty text adds nothing. Returns *this for chaining.
  PathParts& Append(const std::wstring& text);
  // Drops the last component; nothing happens on an empty path.
  void RemoveLast();
  // The last component, or empty text.
  std::wstring Last() const;
  size_t Count() const { return components_.size(); }
  const std::vector<std::wstring>& Components() const { return components_; }

  std::wstring Join() const;
  std::string JoinUtf8() const;
  size_t JoinedLength() const { return Join().size(); }

 private:
  std::vector<std::wstring> components_;
  bool uncPrefix_ = false;
};

// Joined folder texts shorter than these count as missing folders: a drive root, or a damaged
// system answer, must never become the base of an installation path.
constexpr size_t kShortestFolderPath = 4;
constexpr size_t kShortestAppDataFolderPath = 5;

// |text| split and joined again: single backslashes, no trailing separator.
std::wstring NormalizePath(const std::wstring& text);

}  // namespace lumivane
