#pragma once
// Reads a shortcut file back through the shell, as Windows itself resolves it. COM must be
// initialised on the calling thread.

#include <windows.h>
// After windows.h, which they build on.
#include <shlobj.h>
#include <shobjidl.h>

#include <optional>
#include <string>

#include "platform/unique_handles.h"

struct ShellLinkFacts {
  std::wstring target;
  std::wstring description;
};

// The target path and description of the link file |path|; nullopt when it does not load.
inline std::optional<ShellLinkFacts> ProbeShellLink(const std::wstring& path) {
  lumivane::ComPtr<IShellLinkW> link;
  lumivane::ComPtr<IPersistFile> file;
  if (FAILED(CoCreateInstance(CLSID_ShellLink, nullptr, CLSCTX_INPROC_SERVER, IID_IShellLinkW,
                              link.put_void())) ||
      FAILED(link->QueryInterface(IID_IPersistFile, file.put_void())) ||
      FAILED(file->Load(path.c_str(), STGM_READ)))
    return std::nullopt;
  wchar_t target[MAX_PATH] = {};
  wchar_t description[INFOTIPSIZE] = {};
  if (FAILED(link->GetPath(target, MAX_PATH, nullptr, SLGP_RAWPATH)) ||
      FAILED(link->GetDescription(description, INFOTIPSIZE)))
    return std::nullopt;
  return ShellLinkFacts{target, description};
}
