#include "platform/append_file.h"

#include "platform/system_calls.h"

namespace lumivane {

namespace {

DWORD Open(const std::wstring& path, DWORD disposition, UniqueFileHandle* handle) {
  handle->reset(sys::CreateFileW(path.c_str(), FILE_APPEND_DATA | SYNCHRONIZE, FILE_SHARE_READ,
                                 nullptr, disposition, FILE_ATTRIBUTE_NORMAL, nullptr));
  return handle->valid() ? 0 : GetLastError();
}

}  // namespace

DWORD AppendOnlyFile::CreateNew(const std::wstring& path, AppendOnlyFile* file) {
  return Open(path, CREATE_NEW, &file->file_);
}

DWORD AppendOnlyFile::OpenExisting(const std::wstring& path, AppendOnlyFile* file) {
  return Open(path, OPEN_EXISTING, &file->file_);
}

DWORD AppendOnlyFile::Append(const std::string& bytes) {
  if (!file_) return ERROR_INVALID_HANDLE;
  size_t done = 0;
  while (done < bytes.size()) {
    DWORD wrote = 0;
    if (!sys::WriteFile(file_.get(), bytes.data() + done, static_cast<DWORD>(bytes.size() - done),
                        &wrote, nullptr))
      return GetLastError();
    if (wrote == 0) return ERROR_WRITE_FAULT;
    done += wrote;
  }
  return 0;
}

DWORD AppendOnlyFile::Flush() {
  if (!file_) return ERROR_INVALID_HANDLE;
  return sys::FlushFileBuffers(file_.get()) ? 0 : GetLastError();
}

DWORD ReadWholeFile(const std::wstring& path, std::string* bytes) {
  bytes->clear();
  UniqueFileHandle file(sys::CreateFileW(path.c_str(), GENERIC_READ,
                                         FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                         nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
  if (!file) {
    const DWORD error = GetLastError();
    return error == ERROR_PATH_NOT_FOUND ? ERROR_FILE_NOT_FOUND : error;
  }
  char buffer[64 * 1024];
  for (;;) {
    DWORD read = 0;
    if (!sys::ReadFile(file.get(), buffer, sizeof buffer, &read, nullptr)) return GetLastError();
    if (read == 0) return 0;
    bytes->append(buffer, read);
  }
}

DWORD DeleteProtectedFile(const std::wstring& path) {
  if (sys::DeleteFileW(path.c_str())) return 0;
  const DWORD error = GetLastError();
  return error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND ? 0 : error;
}

}  // namespace lumivane
