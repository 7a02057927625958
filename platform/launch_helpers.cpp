#include "platform/launch_helpers.h"

#include <wininet.h>
// After windows.h, which they build on.
#include <exdisp.h>
#include <shldisp.h>
#include <shlguid.h>
#include <shlobj.h>

#include <sstream>
#include <utility>
#include <vector>

#include "platform/registry.h"
#include "platform/system_calls.h"
#include "platform/system_message.h"
#include "platform/unique_handles.h"

namespace lumivane {

namespace {

// The steps of LaunchAsDesktopUser that can fail, in order.
enum class LaunchStep {
  ImpersonateSelf,
  OpenThreadToken,
  AdjustPrivileges,
  FindShellWindow,
  FindShellProcessId,
  OpenShellProcess,
  OpenShellToken,
  DuplicateShellToken,
  FindCreateProcessWithToken,
  CreateProcessWithToken,
};

struct LaunchFailure {
  const wchar_t* text;
  bool withErrorText;
};

// Indexed by LaunchStep.
constexpr LaunchFailure kLaunchFailures[] = {
    {L"Can't impersonate self:  ", true},
    {L"OpenThreadToken failed:  ", true},
    {L"AdjustTokenPrivileges failed:  ", true},
    {L"No desktop shell is present", false},
    {L"Unable to get PID of desktop shell.", false},
    {L"Can't open desktop shell process:  ", true},
    {L"Can't get process token of desktop shell:  ", true},
    {L"Can't get primary token:  ", true},
    {L"Can't get address of CreateProcessWithTokenW:  ", true},
    {L"CreateProcessWithTokenW failed:  ", true},
};

bool Fail(std::wostream& errors, LaunchStep step, DWORD error) {
  const LaunchFailure& failure = kLaunchFailures[static_cast<int>(step)];
  errors << failure.text;
  if (failure.withErrorText) errors << FormatSystemError(error);
  return false;
}

// The thread's impersonation of its own process, ended at the latest when the owner goes.
class SelfImpersonation {
 public:
  SelfImpersonation() = default;
  SelfImpersonation(const SelfImpersonation&) = delete;
  SelfImpersonation& operator=(const SelfImpersonation&) = delete;
  ~SelfImpersonation() { End(); }

  bool Begin() {
    active_ = sys::ImpersonateSelf(SecurityImpersonation) != FALSE;
    return active_;
  }
  void End() {
    if (std::exchange(active_, false)) RevertToSelf();
  }

 private:
  bool active_ = false;
};

// Enables "SeIncreaseQuotaPrivilege" in |token|. Returns the code read after the adjustment,
// which is ERROR_NOT_ALL_ASSIGNED when the token lacks the privilege.
DWORD EnableIncreaseQuotaPrivilege(HANDLE token) {
  TOKEN_PRIVILEGES privileges{};
  privileges.PrivilegeCount = 1;
  privileges.Privileges[0].Attributes = SE_PRIVILEGE_ENABLED;
  if (!sys::LookupPrivilegeValueW(nullptr, L"SeIncreaseQuotaPrivilege",
                                  &privileges.Privileges[0].Luid))
    return GetLastError();
  SetLastError(ERROR_SUCCESS);
  // The adjustment's own answer does not tell a privilege the token lacks: the code read after it
  // does (ERROR_NOT_ALL_ASSIGNED).
  (void)sys::AdjustTokenPrivileges(token, FALSE, &privileges, 0, nullptr, nullptr);
  return GetLastError();
}

constexpr DWORD kPrimaryTokenAccess = TOKEN_QUERY | TOKEN_ASSIGN_PRIMARY | TOKEN_DUPLICATE |
                                      TOKEN_ADJUST_DEFAULT | TOKEN_ADJUST_SESSIONID;

// CreateProcessW and its relatives may write into the command line.
std::vector<wchar_t> WritableCopy(const std::wstring& text) {
  std::vector<wchar_t> copy(text.begin(), text.end());
  copy.push_back(L'\0');
  return copy;
}

std::function<void(const std::wstring&)> browserStartHook;

const wchar_t kUserChoiceKey[] =
    L"Software\\Microsoft\\Windows\\Shell\\Associations\\UrlAssociations\\http\\UserChoice";

// The current user's key of the http choice; tests name a key of their own, since Windows guards
// the real one.
std::wstring& UserChoiceKey() {
  static std::wstring key = kUserChoiceKey;
  return key;
}
constexpr DWORD kBrowserCommandCapacity = 260;
constexpr size_t kShortestBrowserCommand = 8;

// White space and NUL characters at the end, then white space at the start, removed.
std::wstring Trimmed(std::wstring text) {
  static const std::wstring kWhiteSpace = L" \t\n\v\f\r";
  text.erase(text.find_last_not_of(kWhiteSpace + L'\0') + 1);
  text.erase(0, text.find_first_not_of(kWhiteSpace));
  return text;
}

// The canonical form of |address| by WinINet's rules, trimmed; empty when there is none.
std::wstring CanonicalAddress(const std::wstring& address) {
  wchar_t probe[1] = {};
  DWORD length = 1;
  if (InternetCanonicalizeUrlW(address.c_str(), probe, &length, 0) ||
      GetLastError() != ERROR_INSUFFICIENT_BUFFER)
    return {};
  std::vector<wchar_t> canonical(length + 1, L'\0');
  if (!InternetCanonicalizeUrlW(address.c_str(), canonical.data(), &length, 0)) return {};
  return Trimmed(canonical.data());
}

// |address| with the characters that could end a command-line argument or its quotes (double
// quotes, backslashes, white space and control characters) written as percent escapes, so that
// the address stays one argument wherever the browser command puts it.
std::wstring CommandLineSafeAddress(const std::wstring& address) {
  static const wchar_t kHexDigits[] = L"0123456789ABCDEF";
  std::wstring safe;
  for (wchar_t c : address) {
    if (c == L'"' || c == L'\\' || c <= L' ' || c == 0x7F) {
      safe += L'%';
      safe += kHexDigits[(c >> 4) & 0xF];
      safe += kHexDigits[c & 0xF];
    } else {
      safe += c;
    }
  }
  return safe;
}

// Replaces every "%1" of |command| by |argument| in one pass. Returns how many were replaced.
size_t ReplacePlaceholders(std::wstring& command, const std::wstring& argument) {
  static const std::wstring kPlaceholder = L"%1";
  size_t count = 0;
  for (size_t at = command.find(kPlaceholder); at != std::wstring::npos;
       at = command.find(kPlaceholder, at + argument.size())) {
    command.replace(at, kPlaceholder.size(), argument);
    ++count;
  }
  return count;
}

// The registered command of the user's web browser with environment variables expanded; empty
// when there is none or when it does not fit.
std::wstring BrowserCommand() {
  const std::wstring progId =
      ReadString(HKEY_CURRENT_USER, UserChoiceKey(), L"Progid", RegistryView::Default);
  const std::wstring command =
      ReadString(HKEY_CLASSES_ROOT, progId + L"\\Shell\\Open\\Command", L"", RegistryView::Default);
  wchar_t expanded[kBrowserCommandCapacity] = {};
  const DWORD needed =
      ExpandEnvironmentStringsW(command.c_str(), expanded, kBrowserCommandCapacity);
  if (needed == 0 || needed > kBrowserCommandCapacity) return {};
  return Trimmed(expanded);
}

// A BSTR of the owner's own, freed when the owner goes.
class UniqueBstr {
 public:
  explicit UniqueBstr(const std::wstring& text)
      : text_(SysAllocStringLen(text.c_str(), static_cast<UINT>(text.size()))) {}
  UniqueBstr(const UniqueBstr&) = delete;
  UniqueBstr& operator=(const UniqueBstr&) = delete;
  ~UniqueBstr() { SysFreeString(text_); }
  BSTR get() const { return text_; }

 private:
  BSTR text_;
};

VARIANT TextVariant(const UniqueBstr& text) {
  VARIANT variant;
  VariantInit(&variant);
  V_VT(&variant) = VT_BSTR;
  V_BSTR(&variant) = text.get();
  return variant;
}

VARIANT NumberVariant(LONG number) {
  VARIANT variant;
  VariantInit(&variant);
  V_VT(&variant) = VT_I4;
  V_I4(&variant) = number;
  return variant;
}

// The desktop shell's own dispatch object (the background of its desktop folder view), through
// which it starts programs in its own process, as the desktop user. Null when there is no desktop
// shell or it does not answer.
ComPtr<IShellDispatch2> DesktopShellDispatch() {
  ComPtr<IShellDispatch2> shell;
  if (!GetShellWindow()) return shell;
  ComPtr<IShellWindows> windows;
  if (FAILED(sys::CoCreateInstance(CLSID_ShellWindows, nullptr, CLSCTX_ALL, IID_IShellWindows,
                                   windows.put_void())))
    return shell;
  VARIANT desktop = NumberVariant(CSIDL_DESKTOP);
  VARIANT noRoot;
  VariantInit(&noRoot);
  LONG window = 0;
  ComPtr<IDispatch> found;
  if (windows->FindWindowSW(&desktop, &noRoot, SWC_DESKTOP, &window, SWFO_NEEDDISPATCH,
                            found.put()) != S_OK ||
      !found)
    return shell;
  ComPtr<IServiceProvider> provider;
  ComPtr<IShellBrowser> browser;
  ComPtr<IShellView> view;
  ComPtr<IDispatch> background;
  ComPtr<IShellFolderViewDual> folderView;
  ComPtr<IDispatch> application;
  if (FAILED(found->QueryInterface(IID_IServiceProvider, provider.put_void())) ||
      FAILED(provider->QueryService(SID_STopLevelBrowser, IID_IShellBrowser, browser.put_void())) ||
      FAILED(browser->QueryActiveShellView(view.put())) ||
      FAILED(view->GetItemObject(SVGIO_BACKGROUND, IID_IDispatch, background.put_void())) ||
      FAILED(background->QueryInterface(IID_IShellFolderViewDual, folderView.put_void())) ||
      FAILED(folderView->get_Application(application.put())) || !application ||
      FAILED(application->QueryInterface(IID_IShellDispatch2, shell.put_void())))
    shell.reset();
  return shell;
}

// Asks the desktop shell to open |file| with |arguments| in its own process. COM must be
// initialised on the calling thread. Returns false when there is no desktop shell to ask or it
// refused.
bool ShellExecuteInDesktopShell(const std::wstring& file, const std::wstring& arguments) {
  const ComPtr<IShellDispatch2> shell = DesktopShellDispatch();
  if (!shell) return false;
  const UniqueBstr fileText(file);
  const UniqueBstr argumentText(arguments);
  const UniqueBstr operationText(L"open");
  VARIANT noFolder;
  VariantInit(&noFolder);
  return SUCCEEDED(sys::ShellDispatchExecute(shell.get(), fileText.get(), TextVariant(argumentText),
                                             noFolder, TextVariant(operationText),
                                             NumberVariant(SW_SHOWNORMAL)));
}

// Starts |commandLine| with the desktop shell's token, and nothing otherwise.
bool StartWithDesktopShellToken(const std::wstring& commandLine) {
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION process{};
  std::wostringstream ignoredErrors;
  if (!LaunchAsDesktopUser(nullptr, commandLine.c_str(), nullptr, &startup, &process,
                           ignoredErrors))
    return false;
  UniqueHandle thread(process.hThread);
  UniqueHandle started(process.hProcess);
  return true;
}

std::wstring HexCode(DWORD code) {
  static const wchar_t kHexDigits[] = L"0123456789abcdef";
  std::wstring text = L"0x";
  for (int shift = 28; shift >= 0; shift -= 4) text += kHexDigits[(code >> shift) & 0xF];
  return text;
}

}  // namespace

bool LaunchAsDesktopUser(const wchar_t* applicationName, const wchar_t* commandLine,
                         const wchar_t* currentFolder, STARTUPINFOW* startupInfo,
                         PROCESS_INFORMATION* processInfo, std::wostream& errors) {
  SelfImpersonation impersonation;
  if (!impersonation.Begin()) return Fail(errors, LaunchStep::ImpersonateSelf, GetLastError());
  {
    UniqueHandle threadToken;
    if (!sys::OpenThreadToken(GetCurrentThread(), TOKEN_ADJUST_PRIVILEGES, TRUE, threadToken.put()))
      return Fail(errors, LaunchStep::OpenThreadToken, GetLastError());
    if (const DWORD adjusted = EnableIncreaseQuotaPrivilege(threadToken.get()))
      return Fail(errors, LaunchStep::AdjustPrivileges, adjusted);
  }
  impersonation.End();

  HWND shell = GetShellWindow();
  if (!shell) return Fail(errors, LaunchStep::FindShellWindow, 0);
  DWORD shellProcessId = 0;
  GetWindowThreadProcessId(shell, &shellProcessId);
  if (shellProcessId == 0) return Fail(errors, LaunchStep::FindShellProcessId, 0);

  UniqueHandle shellProcess(sys::OpenProcess(PROCESS_QUERY_INFORMATION, FALSE, shellProcessId));
  if (!shellProcess) return Fail(errors, LaunchStep::OpenShellProcess, GetLastError());
  UniqueHandle shellToken;
  if (!sys::OpenProcessToken(shellProcess.get(), TOKEN_DUPLICATE, shellToken.put()))
    return Fail(errors, LaunchStep::OpenShellToken, GetLastError());
  UniqueHandle primaryToken;
  if (!sys::DuplicateTokenEx(shellToken.get(), kPrimaryTokenAccess, nullptr, SecurityImpersonation,
                             TokenPrimary, primaryToken.put()))
    return Fail(errors, LaunchStep::DuplicateShellToken, GetLastError());

  // Looked up at run time in the system's advapi32.dll: a system without it lacks the function.
  std::vector<wchar_t> writableCommandLine = WritableCopy(commandLine ? commandLine : L"");
  if (!sys::CreateProcessWithTokenW(primaryToken.get(), 0, applicationName,
                                    commandLine ? writableCommandLine.data() : nullptr, 0, nullptr,
                                    currentFolder, startupInfo, processInfo)) {
    const DWORD error = GetLastError();
    return Fail(errors,
                error == ERROR_PROC_NOT_FOUND ? LaunchStep::FindCreateProcessWithToken
                                              : LaunchStep::CreateProcessWithToken,
                error);
  }
  return true;
}

bool StartForDesktopUser(const std::wstring& program) {
  if (ShellExecuteInDesktopShell(program, L"")) return true;
  return StartWithDesktopShellToken(L"\"" + program + L"\"");
}

bool OpenUrlInDefaultBrowser(const std::wstring& address) {
  const std::wstring canonical = CanonicalAddress(Trimmed(address));
  if (canonical.empty()) return false;
  // The shell opens the address with the user's own choice of browser, in the user's process;
  // nothing the user's registry says is started from here then.
  if (!browserStartHook && ShellExecuteInDesktopShell(canonical, L"")) return false;
  std::wstring command = BrowserCommand();
  if (command.size() < kShortestBrowserCommand) return false;
  const std::wstring argument = CommandLineSafeAddress(canonical);
  if (ReplacePlaceholders(command, argument) == 0) command += L" \"" + argument + L"\"";
  if (browserStartHook)
    browserStartHook(command);
  else
    (void)StartWithDesktopShellToken(command);
  return false;
}

std::wstring FormatSystemError(DWORD code) {
  const std::wstring message = SystemMessage(code);
  const std::wstring decimal = std::to_wstring(code);
  if (!message.empty()) return message + L" (Error # " + decimal + L" = " + HexCode(code) + L")";
  return L"Error # " + decimal + L" (" + HexCode(code) + L")";
}

void SetBrowserChoiceKeyForTesting(const std::wstring& keyPath) {
  UserChoiceKey() = keyPath.empty() ? std::wstring(kUserChoiceKey) : keyPath;
}

void SetBrowserStartHookForTesting(std::function<void(const std::wstring& commandLine)> start) {
  browserStartHook = std::move(start);
}

}  // namespace lumivane
