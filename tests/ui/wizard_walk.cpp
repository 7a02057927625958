// Walks the installer's wizard from its first page to its end as a person who accepts every
// default would: ticks the license box, then presses Next on every page until the program ends,
// saving a picture of each page it passes.
//
//   wizard_walk.exe <installer> <picture folder>
//
// Exit code 0 when the wizard ended with code 0, 1 when it got stuck or could not be started.

#include <windows.h>

#include <cstdio>
#include <string>

#include "tests/ui/gui_driver.h"
#include "ui/wizard_ids.h"

using namespace lumivane;

namespace {

using WizardIds::kAgreementBoxId;
using WizardIds::kNextId;
using WizardIds::kTitleId;
// The copying page keeps Next disabled while it works.
constexpr DWORD kPageTimeout = 180000;

std::wstring Title(HWND window) {
  return gui::Text(gui::FindDescendant(window, L"Static", kTitleId));
}

// A file name part made of the title's letters and digits, in lower case, words joined by '-'.
std::wstring Slug(const std::wstring& title) {
  std::wstring slug;
  for (wchar_t c : title) {
    if (IsCharAlphaNumericW(c))
      slug += static_cast<wchar_t>(towlower(c));
    else if (!slug.empty() && slug.back() != L'-')
      slug += L'-';
  }
  while (!slug.empty() && slug.back() == L'-') slug.pop_back();
  return slug.empty() ? L"page" : slug;
}

std::wstring FromArgument(const wchar_t* argument) {
  std::wstring path = argument;
  if (!path.empty() && path[0] == L'/') {  // a Unix path under Wine: drive Z: is the root
    for (wchar_t& c : path)
      if (c == L'/') c = L'\\';
    path.insert(0, L"Z:");
  }
  return path;
}

// Saves the page of |title| as wizard-<number>-<title><suffix>.png.
void Save(HWND window, const std::wstring& folder, int number, const std::wstring& title,
          const std::wstring& suffix = L"") {
  RedrawWindow(window, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN);
  wchar_t prefix[16];
  swprintf(prefix, 16, L"wizard-%02d-", number);
  // The copying page changes all the time: it is taken once it has painted.
  const bool changing = !IsWindowEnabled(gui::FindDescendant(window, L"Button", kNextId));
  std::wstring written =
      gui::SavePicture(window, folder + L"\\" + prefix + Slug(title + suffix) + L".png", {},
                       changing ? gui::PictureWait::Painted : gui::PictureWait::Still);
  // A page that moved on meanwhile is not the page of the picture.
  if (Title(window) != title) {
    DeleteFileW(written.c_str());
    written.clear();
  }
  wprintf(L"%ls%ls: %ls\n", title.c_str(), suffix.c_str(),
          written.empty() ? L"(no picture)" : written.c_str());
  fflush(stdout);
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
  if (argc < 3) {
    fwprintf(stderr, L"usage: wizard_walk <installer> <picture folder>\n");
    return 1;
  }
  const std::wstring installer = FromArgument(argv[1]);
  const std::wstring folder = FromArgument(argv[2]);
  gui::DrivenProcess process;
  if (!process.Start(installer)) {
    fwprintf(stderr, L"cannot start %ls (%lu)\n", installer.c_str(), GetLastError());
    return 1;
  }
  const HWND window = process.WaitForWindow(WizardIds::kWindowClass);
  if (!window || !gui::WaitUntil([&] { return !Title(window).empty(); })) {
    fwprintf(stderr, L"the wizard window did not appear\n");
    return 1;
  }
  const HWND next = gui::FindDescendant(window, L"Button", kNextId);
  for (int page = 1; page <= 20; ++page) {
    if (!process.IsRunning()) {
      const std::optional<DWORD> code = process.WaitForExit();
      wprintf(L"the wizard ended with code %lu\n", code.value_or(0xFFFFFFFF));
      return code == std::optional<DWORD>(0) ? 0 : 1;
    }
    const std::wstring title = Title(window);
    Save(window, folder, page, title);
    if (HWND box = gui::FindDescendant(window, L"Button", kAgreementBoxId);
        box && IsWindowVisible(box) && gui::Send(box, BM_GETCHECK).value_or(0) != BST_CHECKED) {
      gui::Click(box);
      gui::WaitUntil([&] { return IsWindowEnabled(next) != FALSE; });
      Save(window, folder, ++page, title, L" accepted");
    }
    if (!gui::WaitUntil(
            [&] { return !process.IsRunning() || IsWindowEnabled(next) || Title(window) != title; },
            kPageTimeout)) {
      fwprintf(stderr, L"stuck on \"%ls\": Next stays disabled\n", title.c_str());
      return 1;
    }
    // The copying page moves on by itself when it is done.
    if (!process.IsRunning() || Title(window) != title) continue;
    gui::Click(next);
    if (!gui::WaitUntil([&] { return !process.IsRunning() || Title(window) != title; },
                        kPageTimeout)) {
      fwprintf(stderr, L"stuck on \"%ls\": Next did not move on\n", title.c_str());
      return 1;
    }
  }
  fwprintf(stderr, L"the wizard did not end within 20 pages\n");
  return 1;
}
