#pragma once
// Paths that count as links for the object's lifetime, where the platform cannot make a real one
// (Wine makes neither junctions nor symbolic links). See SetLinkStandInForTesting.

#include <string>
#include <vector>

class ScopedLinkStandIns {
 public:
  explicit ScopedLinkStandIns(std::vector<std::wstring> paths);
  ScopedLinkStandIns(const ScopedLinkStandIns&) = delete;
  ScopedLinkStandIns& operator=(const ScopedLinkStandIns&) = delete;
  ~ScopedLinkStandIns();

 private:
  std::vector<std::wstring> paths_;
};
