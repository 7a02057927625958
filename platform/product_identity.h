#pragma once
// The product's own names: the one place where they are written down.

#include <string>

namespace lumivane {

struct ProductIdentity {
  std::wstring company = L"Quarnel";
  std::wstring product = L"Lumivane X4";
  std::wstring fileBase = product;
  std::wstring exe32Name = fileBase + L".exe";
  std::wstring exe64Name = fileBase + L" x64.exe";
  std::wstring plugin32Name = fileBase + L".8bf";
  std::wstring plugin64Name = fileBase + L" x64.8bf";
  std::wstring productKey = L"Software\\" + company + L"\\" + product;
  std::wstring installationKey = productKey + L"\\installation";
  std::wstring hostsKey = installationKey + L"\\hosts";
  std::wstring photoshopKey = L"SOFTWARE\\Adobe\\Photoshop";
  std::wstring identifierFileName = L"entityresolver.guid";
  std::wstring serverPathValue = L"ServerPath";
};

// The identity record, built once on first use.
const ProductIdentity& Product();

// |fileName| in the publisher folder below the 64-bit Program Files folder (the uninstaller, its
// log); empty without a Program Files folder, so that no path relative to the current folder is
// ever used.
std::wstring PublisherFolderPath(const std::wstring& fileName);

// The file name of one of the maker's 64-bit applications: "Quarnel <application> x64.exe".
std::wstring MainApplicationFileName(const std::wstring& application);

// The publisher folder below Program Files that holds the uninstaller and its log.
inline const std::wstring kPublisherFolder = L"Lumivane Software";
// The applications of this installer, separated by ";".
inline const std::wstring kApplicationList = L"Lumivane X4";
// The file name prefix of the product's main application.
inline const std::wstring kMainApplicationPrefix = L"Quarnel Lumivane X4";
// The current user's key of the last custom plug-in folders.
inline const std::wstring kInstallerSettingsKey = L"Software\\Quarnel\\Installer";

}  // namespace lumivane
