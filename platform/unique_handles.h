#pragma once
// Small owners for the Win32 handles this program opens. Each closes its handle exactly once.

#include <objbase.h>
#include <windows.h>

#include <utility>

namespace lumivane {

// Owns a value of Handle that is released with Close(handle) unless it equals Traits::Invalid().
template <typename Traits>
class UniqueResource {
 public:
  using Handle = typename Traits::Handle;

  UniqueResource() = default;
  explicit UniqueResource(Handle handle) : handle_(handle) {}
  UniqueResource(const UniqueResource&) = delete;
  UniqueResource& operator=(const UniqueResource&) = delete;
  UniqueResource(UniqueResource&& other) noexcept : handle_(other.release()) {}
  UniqueResource& operator=(UniqueResource&& other) noexcept {
    reset(other.release());
    return *this;
  }
  ~UniqueResource() { reset(); }

  Handle get() const { return handle_; }
  bool valid() const { return handle_ != Traits::Invalid(); }
  explicit operator bool() const { return valid(); }

  // The address of the held handle, for APIs that return a handle through a pointer; the
  // current handle is closed first.
  Handle* put() {
    reset();
    return &handle_;
  }
  Handle release() { return std::exchange(handle_, Traits::Invalid()); }
  void reset(Handle handle = Traits::Invalid()) {
    Handle old = std::exchange(handle_, handle);
    if (old != Traits::Invalid()) Traits::Close(old);
  }

 private:
  Handle handle_ = Traits::Invalid();
};

struct KernelHandleTraits {
  using Handle = HANDLE;
  static Handle Invalid() { return nullptr; }
  static void Close(Handle h) { ::CloseHandle(h); }
};
struct FileHandleTraits {
  using Handle = HANDLE;
  static Handle Invalid() { return INVALID_HANDLE_VALUE; }
  static void Close(Handle h) { ::CloseHandle(h); }
};
struct FindHandleTraits {
  using Handle = HANDLE;
  static Handle Invalid() { return INVALID_HANDLE_VALUE; }
  static void Close(Handle h) { ::FindClose(h); }
};
struct RegKeyTraits {
  using Handle = HKEY;
  static Handle Invalid() { return nullptr; }
  static void Close(Handle h) { ::RegCloseKey(h); }
};
struct ModuleTraits {
  using Handle = HMODULE;
  static Handle Invalid() { return nullptr; }
  static void Close(Handle h) { ::FreeLibrary(h); }
};
struct GdiObjectTraits {
  using Handle = HGDIOBJ;
  static Handle Invalid() { return nullptr; }
  static void Close(Handle h) { ::DeleteObject(h); }
};
struct LocalMemoryTraits {
  using Handle = HLOCAL;
  static Handle Invalid() { return nullptr; }
  static void Close(Handle h) { ::LocalFree(h); }
};
struct CoTaskMemoryTraits {
  using Handle = void*;
  static Handle Invalid() { return nullptr; }
  static void Close(Handle h) { ::CoTaskMemFree(h); }
};

struct GlobalMemoryTraits {
  using Handle = HGLOBAL;
  static Handle Invalid() { return nullptr; }
  static void Close(Handle h) { ::GlobalFree(h); }
};
struct SidTraits {
  using Handle = PSID;
  static Handle Invalid() { return nullptr; }
  static void Close(Handle h) { ::FreeSid(h); }
};

using UniqueHandle = UniqueResource<KernelHandleTraits>;    // processes, threads, tokens
using UniqueFileHandle = UniqueResource<FileHandleTraits>;  // CreateFileW
using UniqueFindHandle = UniqueResource<FindHandleTraits>;  // FindFirstFileW
using UniqueHkey = UniqueResource<RegKeyTraits>;
using UniqueModule = UniqueResource<ModuleTraits>;  // LoadSystemLibrary
using UniqueGdiObject = UniqueResource<GdiObjectTraits>;
using UniqueLocalMemory = UniqueResource<LocalMemoryTraits>;  // FORMAT_MESSAGE_ALLOCATE_BUFFER
using UniqueCoTaskMemory = UniqueResource<CoTaskMemoryTraits>;
using UniqueGlobalMemory = UniqueResource<GlobalMemoryTraits>;  // GlobalAlloc
using UniqueSid = UniqueResource<SidTraits>;                    // AllocateAndInitializeSid

// Holds one reference to a COM interface.
template <typename Interface>
class ComPtr {
 public:
  ComPtr() = default;
  ComPtr(const ComPtr&) = delete;
  ComPtr& operator=(const ComPtr&) = delete;
  ComPtr(ComPtr&& other) noexcept : p_(std::exchange(other.p_, nullptr)) {}
  ~ComPtr() { reset(); }

  Interface* get() const { return p_; }
  Interface* operator->() const { return p_; }
  explicit operator bool() const { return p_ != nullptr; }
  Interface** put() {
    reset();
    return &p_;
  }
  void** put_void() { return reinterpret_cast<void**>(put()); }
  void reset() {
    if (Interface* old = std::exchange(p_, nullptr)) old->Release();
  }

 private:
  Interface* p_ = nullptr;
};

// The COM apartment a thread enters: the single-threaded one that windows need, or the
// multithreaded one, which sets up no window system.
enum class ComApartment { SingleThreaded, MultiThreaded };

// Initialises COM on the calling thread for the owner's lifetime.
class ScopedComInitialization {
 public:
  explicit ScopedComInitialization(ComApartment apartment = ComApartment::SingleThreaded)
      : hr_(::CoInitializeEx(nullptr, apartment == ComApartment::MultiThreaded
                                          ? COINIT_MULTITHREADED
                                          : COINIT_APARTMENTTHREADED)) {}
  ScopedComInitialization(const ScopedComInitialization&) = delete;
  ScopedComInitialization& operator=(const ScopedComInitialization&) = delete;
  ~ScopedComInitialization() {
    if (SUCCEEDED(hr_)) ::CoUninitialize();
  }
  bool succeeded() const { return SUCCEEDED(hr_); }

 private:
  HRESULT hr_;
};

}  // namespace lumivane
