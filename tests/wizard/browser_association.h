#pragma once
// A web-browser association of the tests' own: the current user's http choice names a ProgID of
// the tests, whose open command is given. Everything is put back as it was at the end.

#include <optional>
#include <string>
#include <utility>

class ScopedBrowserAssociation {
 public:
  // Registers |command| as the open command of the tests' ProgID (no command when empty) and
  // makes that ProgID the user's http choice.
  explicit ScopedBrowserAssociation(const std::wstring& command);
  ScopedBrowserAssociation(const ScopedBrowserAssociation&) = delete;
  ScopedBrowserAssociation& operator=(const ScopedBrowserAssociation&) = delete;
  ~ScopedBrowserAssociation();

  // False when the system protects the user's http choice from being written (Windows 8 and
  // later guard it); tests then have nothing to act on.
  bool Active() const { return active_; }

 private:
  bool active_ = false;
  // The first key of the user's http choice that the association created: parent and name.
  std::pair<std::wstring, std::wstring> createdKey_;
  std::optional<std::wstring> previousProgId_;
};
