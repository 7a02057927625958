#pragma once
// The custom plug-in folders that the current user's installer settings remember, one for each
// bitness of host ("Plugins64" and "Plugins32"). They are the user's, shared by every program of
// the machine, so a test that changes them puts them back as it found them.

#include <string>

inline constexpr const wchar_t* kRemembered64 = L"Plugins64";
inline constexpr const wchar_t* kRemembered32 = L"Plugins32";

class ScopedRememberedFolders {
 public:
  // Keeps both remembered folders and starts with these in their place (empty: none).
  explicit ScopedRememberedFolders(const std::wstring& folder64 = L"",
                                   const std::wstring& folder32 = L"");
  ScopedRememberedFolders(const ScopedRememberedFolders&) = delete;
  ScopedRememberedFolders& operator=(const ScopedRememberedFolders&) = delete;
  ~ScopedRememberedFolders();

  // The folder remembered under |value|, or empty.
  static std::wstring Read(const wchar_t* value);
  // Remembers |folder| under |value|; an empty one is remembered as none.
  static void Set(const wchar_t* value, const std::wstring& folder);

 private:
  std::wstring saved64_;
  std::wstring saved32_;
};
