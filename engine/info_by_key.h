#pragma once
// The key/value interface shared by the install model, the hosts and the running applications.

#include <string>

namespace lumivane {

// The keys: the install model answers the shortcut choices, the hosts the others. The values are
// the keys' numbers in the key table.
enum class InfoKey {
  DesktopShortcut = 1,
  QuickLaunchShortcut = 2,
  StartMenuShortcut = 3,
  IsLightroom = 4,
  IsCustomFolder = 5,
  ApplicationName = 6,
  Version = 7,
};

class InfoByKey {
 public:
  // Text for |key|; keys the class does not know give empty text.
  virtual std::wstring GetInfo(InfoKey key) const = 0;
  // Stores |value| for |key|; keys the class does not know are ignored.
  virtual void SetInfo(InfoKey key, const std::wstring& value) = 0;

 protected:
  ~InfoByKey() = default;
};

// How every reader interprets a value: false when it is empty, "0", "false" or "FALSE".
bool IsTrueInfo(const std::wstring& value);

// The texts the system writes for true and false.
inline const wchar_t* InfoText(bool value) { return value ? L"1" : L"0"; }

}  // namespace lumivane
