/*
 * Gives the host tests surroundings of their own: the constructors put registry keys, host folders
 * and the wait hook in place, and the destructors take them away again. The key path carries the
 * process id, so test programs running at the same time keep their keys apart.
 */
#include "tests/hosts/host_test_support.h"

#include <windows.h>

#include <algorithm>

#include "platform/path_parts.h"
#include "platform/registry.h"
#include "platform/text.h"
#include "platform/waits.h"

using namespace lumivane;

namespace {

const wchar_t kTestsKey[] = L"SOFTWARE\\LumivaneTests";

}  // namespace

// Process ids are reused, so keys left by a run that never reached its destructor are deleted
// first. |key_| is built from |processKey_|, which therefore has to stay declared before it.
PhotoshopTestKeys::PhotoshopTestKeys()
    : processKey_(std::to_wstring(GetCurrentProcessId())),
      key_(std::wstring(kTestsKey) + L"\\" + processKey_ + L"\\Photoshop") {
  (void)DeleteTree(HKEY_LOCAL_MACHINE, kTestsKey, processKey_, RegistryView::Bits64);
}

PhotoshopTestKeys::~PhotoshopTestKeys() {
  (void)DeleteTree(HKEY_LOCAL_MACHINE, kTestsKey, processKey_, RegistryView::Bits64);
  // Fails while another test program still has keys there, which is what it should do.
  RegDeleteKeyExW(HKEY_LOCAL_MACHINE, kTestsKey, KEY_WOW64_64KEY, 0);
}

void PhotoshopTestKeys::Add(const std::wstring& name, const std::wstring& pluginPath,
                            const std::wstring& applicationPath) const {
  // The empty default value makes the version key exist even when both texts are empty.
  const std::wstring versionKey = key_ + L"\\" + name;
  (void)WriteString(HKEY_LOCAL_MACHINE, versionKey, L"", L"", RegistryView::Bits64);
  if (!pluginPath.empty())
    (void)WriteString(HKEY_LOCAL_MACHINE, versionKey, L"PluginPath", pluginPath,
                      RegistryView::Bits64);
  if (!applicationPath.empty())
    (void)WriteString(HKEY_LOCAL_MACHINE, versionKey, L"ApplicationPath", applicationPath,
                      RegistryView::Bits64);
}

ScopedHostFolders::ScopedHostFolders(const HostFolderOverrides& overrides) {
  SetHostFoldersForTesting(overrides);
}

// Goes back to no overrides, not to those set before, so an inner object also ends an outer one's
// effect.
ScopedHostFolders::~ScopedHostFolders() { SetHostFoldersForTesting({}); }

ScopedNoWaits::ScopedNoWaits() {
  SetWaitHookForTesting([](DWORD) {});
}

ScopedNoWaits::~ScopedNoWaits() { SetWaitHookForTesting({}); }

int RecordingSink::Count(ProgressEvent event) const {
  return static_cast<int>(std::count(events.begin(), events.end(), event));
}

int HostStepsJob::LogCount(const std::wstring& path) const {
  return static_cast<int>(std::count(LogLines().begin(), LogLines().end(), ToUtf8(path)));
}

void CreateFolders(const std::wstring& path) {
  const PathParts parts(path);
  std::wstring folder;
  for (const std::wstring& component : parts.Components()) {
    // Components a, b and c give a, a\b and a\b\c in turn; failures are ignored, so folders
    // already there are passed over.
    folder += folder.empty() ? component : L"\\" + component;
    CreateDirectoryW(folder.c_str(), nullptr);
  }
}
