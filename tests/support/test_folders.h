#pragma once
// Helpers shared by the tests: scratch folders and files, and registry keys of their own.

#include <windows.h>

#include <map>
#include <optional>
#include <string>

#include "platform/file_system.h"

// A fresh, empty folder below the temporary folder, removed with everything in it at the end.
class ScratchFolder {
 public:
  ScratchFolder();
  ScratchFolder(const ScratchFolder&) = delete;
  ScratchFolder& operator=(const ScratchFolder&) = delete;
  ~ScratchFolder();
  const std::wstring& Path() const { return path_; }
  // |relative| below the folder, with a backslash between.
  std::wstring operator/(const std::wstring& relative) const { return path_ + L"\\" + relative; }

 private:
  std::wstring path_;
};

// Writes |bytes| to |path|, creating the folders on the way.
void WriteTestFile(const std::wstring& path, const std::string& bytes);
// The whole content of |path|; empty when it cannot be read.
std::string ReadTestFile(const std::wstring& path);
// Everything below |folder|, by the path relative to it: each file with its bytes, each folder
// with none. Empty when |folder| is not there.
std::map<std::wstring, std::optional<std::string>> FolderContents(const std::wstring& folder);

// Fails the test for each entry of |before| that |now| lacks or holds with other bytes, and for
// each entry of |now| that |before| lacks, naming it.
void ExpectSameFolderContents(const std::map<std::wstring, std::optional<std::string>>& before,
                              const std::map<std::wstring, std::optional<std::string>>& now);

// Deletes a folder tree; used to tidy up after a test.
void RemoveTree(const std::wstring& path);

// A Windows path for a path given on the command line, which under Wine may be a Unix path.
std::wstring WindowsPathFromArgument(const char* argument);
