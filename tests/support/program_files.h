#pragma once
// What the tests of the built installer share about the installation below Program Files: where
// a file of it lies, a file held open so that the installer can neither replace nor move it, and
// whether the uninstall entry is there.

#include <windows.h>

#include <string>

#include "platform/unique_handles.h"

// |relative| below the 64-bit Program Files folder.
std::wstring ProgramFile(const std::wstring& relative);

// The product's program, the first file the tests hold.
std::wstring ProductProgram();

// True when the product's uninstall entry is in the 64-bit registry.
bool UninstallEntryExists();

// A file kept open without any sharing: it can be neither replaced nor moved. An installer that
// ended just before may still be letting go of the file, so it is opened within a deadline.
class HeldFile {
 public:
  enum class IfMissing { Fail, Made };
  // Holds |path|; with IfMissing::Made, a missing file is written first.
  explicit HeldFile(const std::wstring& path, IfMissing ifMissing = IfMissing::Fail);
  explicit operator bool() const { return file_.valid(); }
  void Release() { file_.reset(); }

 private:
  lumivane::UniqueFileHandle file_;
};
