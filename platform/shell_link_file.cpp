#include "platform/shell_link_file.h"

#include <objbase.h>

#include <vector>

#include "platform/system_calls.h"
#include "platform/unique_handles.h"

namespace lumivane {

namespace {

// The bytes that |link| saves into a stream.
HRESULT LinkBytes(IShellLinkW* link, std::vector<BYTE>* bytes) {
  ComPtr<IPersistStream> persist;
  if (HRESULT hr = link->QueryInterface(IID_IPersistStream, persist.put_void()); FAILED(hr))
    return hr;
  ComPtr<IStream> memory;
  if (HRESULT hr = CreateStreamOnHGlobal(nullptr, TRUE, memory.put()); FAILED(hr)) return hr;
  if (HRESULT hr = sys::SaveShellLinkToStream(persist.get(), memory.get(), TRUE); FAILED(hr))
    return hr;
  LARGE_INTEGER start{};
  ULARGE_INTEGER end{};
  if (HRESULT hr = memory->Seek(start, STREAM_SEEK_END, &end); FAILED(hr)) return hr;
  if (HRESULT hr = memory->Seek(start, STREAM_SEEK_SET, nullptr); FAILED(hr)) return hr;
  bytes->assign(static_cast<size_t>(end.QuadPart), 0);
  ULONG read = 0;
  if (HRESULT hr = memory->Read(bytes->data(), static_cast<ULONG>(bytes->size()), &read);
      FAILED(hr))
    return hr;
  return read == bytes->size() ? S_OK : E_FAIL;
}

}  // namespace

DWORD SaveLinkFile(IShellLinkW* link, const HeldFolder& folder, const std::wstring& name) {
  std::vector<BYTE> bytes;
  if (HRESULT hr = LinkBytes(link, &bytes); FAILED(hr)) return static_cast<DWORD>(hr);
  const DWORD deleted = folder.DeleteEntry(name);
  if (deleted && deleted != ERROR_FILE_NOT_FOUND) return deleted;
  UniqueFileHandle file;
  if (DWORD error = folder.CreateNewFile(name, FILE_ATTRIBUTE_NORMAL, 0, &file)) return error;
  DWORD written = 0;
  if (!sys::WriteFile(file.get(), bytes.data(), static_cast<DWORD>(bytes.size()), &written,
                      nullptr) ||
      written != bytes.size()) {
    // Kept before DeleteOpenFile, which could change the last error; ERROR_WRITE_FAULT covers a
    // short write that left the last error at 0.
    const DWORD error = GetLastError() ? GetLastError() : ERROR_WRITE_FAULT;
    (void)DeleteOpenFile(&file);
    return error;
  }
  return 0;
}

}  // namespace lumivane
