#pragma once
// Points the temporary folder of the test process, and so of every program it starts, at a
// scratch folder of its own for the owner's lifetime.

#include <string>
#include <vector>

#include "tests/support/test_folders.h"

class RedirectedTempFolder {
 public:
  // With |missingFolder|, the temporary folder is a folder of that name below the scratch folder,
  // which nobody has created.
  explicit RedirectedTempFolder(const std::wstring& missingFolder = L"");
  RedirectedTempFolder(const RedirectedTempFolder&) = delete;
  RedirectedTempFolder& operator=(const RedirectedTempFolder&) = delete;
  ~RedirectedTempFolder();
  // The folder, ending with a backslash, as the system's temporary folder does.
  std::wstring Path() const { return path_; }
  // The folders that the run-time step made in it ("Lumivane X4 Setup-" and eight hexadecimal
  // digits), with their full paths.
  std::vector<std::wstring> RunFolders() const;

 private:
  ScratchFolder folder_;
  std::wstring path_;
  struct Saved {
    std::wstring name;
    std::wstring value;
    bool present;
  };
  std::vector<Saved> saved_;
};
