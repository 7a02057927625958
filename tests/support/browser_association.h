#pragma once
// A web-browser association of the tests' own: an http choice in a key of the tests names a ProgID
// of the tests, whose open command is given. Both are removed at the end.

#include <string>

class ScopedBrowserAssociation {
 public:
  // Registers |command| as the open command of the tests' ProgID (no command when empty) and
  // makes that ProgID the user's http choice.
  explicit ScopedBrowserAssociation(const std::wstring& command);
  ScopedBrowserAssociation(const ScopedBrowserAssociation&) = delete;
  ScopedBrowserAssociation& operator=(const ScopedBrowserAssociation&) = delete;
  ~ScopedBrowserAssociation();

  // False when the association could not be written; a test then skips with kNotWritten.
  bool Active() const { return active_; }
  static constexpr char kNotWritten[] =
      "the tests' browser association (their ProgID and their http choice) could not be written "
      "to the registry";

 private:
  bool active_ = false;
};
