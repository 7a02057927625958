// The wizard's resources where its pages look for them: the dialog templates make the pages'
// controls, the pictures decode at their sizes with a transparent background, the page texts
// exist in the four languages with their placeholders in the visible text, and the installer
// carries the same resources as this test program.

// clang-format off
#include <windows.h>
// After windows.h, which they build on; GDI+ also needs the COM types of objidl.h.
#include <commctrl.h>
#include <commdlg.h>
#include <objidl.h>
#include <gdiplus.h>
#include <richedit.h>
// clang-format on

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <ostream>
#include <string>
#include <vector>

#include "platform/edition.h"
#include "platform/resources.h"
#include "platform/unique_handles.h"
#include "tests/support/installer_process.h"

using namespace lumivane;

namespace {

// Checks the wizard's resources inside the running test program through the Win32 resource API and
// the same lookups the wizard uses. The helpers at the top list a resource's languages and return
// its address or a copy of its bytes, and the tests build on them. Tables of expected values drive
// the checks: dialog templates are parsed and then created as windows, pictures are read as PNG
// and decoded, and RTF texts are streamed into hidden rich edit controls. Libraries and GDI+ start
// in the suite set-up, because the window classes and decoders must exist before a test body runs.
// The user's language is thread and process state, which a scoped object changes and puts back.
// The last test loads the installer as data and compares its resources with the ones checked
// before.
HMODULE OwnModule() { return GetModuleHandleW(nullptr); }

// DestroyWindow works only on the thread that created the window, so a UniqueWindow has to end on
// the thread that made it.
struct WindowTraits {
  using Handle = HWND;
  static Handle Invalid() { return nullptr; }
  static void Close(Handle h) { ::DestroyWindow(h); }
};
using UniqueWindow = UniqueResource<WindowTraits>;

// For icons the program owns, such as those from LoadImageW without LR_SHARED. An icon from
// LoadIconW is shared and must not be put in here.
struct IconTraits {
  using Handle = HICON;
  static Handle Invalid() { return nullptr; }
  static void Close(Handle h) { ::DestroyIcon(h); }
};
using UniqueIcon = UniqueResource<IconTraits>;

// For messages: the names here are ASCII.
std::string Ascii(const std::wstring& text) { return std::string(text.begin(), text.end()); }

// Window class names ignore case, and the system may report another spelling than the template or
// table uses. The -1 lengths mean that both strings end at their terminating null.
bool SameClassName(const std::wstring& a, const std::wstring& b) {
  return CompareStringOrdinal(a.c_str(), -1, b.c_str(), -1, TRUE) == CSTR_EQUAL;
}

// Where the bytes of a resource in exactly |language| lie, or null. Ask only for a language that
// ResourceLanguages reports: a lookup of a missing language may fall back to another.
const char* ResourceAddress(HMODULE module, const wchar_t* type, const wchar_t* name,
                            LANGID language) {
  // FindResourceExW takes the type before the name, the reverse of FindResourceW. The address
  // returned below points into the loaded module and is valid only while the module stays loaded.
  HRSRC found = FindResourceExW(module, type, name, language);
  HGLOBAL loaded = found ? LoadResource(module, found) : nullptr;
  return loaded ? static_cast<const char*>(LockResource(loaded)) : nullptr;
}

// Copies the bytes with their explicit size, so zero bytes inside a binary resource survive and
// two modules can be compared. A missing resource gives an empty string.
std::string ResourceBytes(HMODULE module, const wchar_t* type, const wchar_t* name,
                          LANGID language) {
  const char* bytes = ResourceAddress(module, type, name, language);
  if (!bytes) return {};
  return std::string(bytes, SizeofResource(module, FindResourceExW(module, type, name, language)));
}

// Called once for each language; |list| carries the address of the vector that ResourceLanguages
// passed in. Returning TRUE keeps the enumeration going, while FALSE would stop it after the first
// language.
BOOL CALLBACK AddLanguage(HMODULE, LPCWSTR, LPCWSTR, WORD language, LONG_PTR list) {
  reinterpret_cast<std::vector<LANGID>*>(list)->push_back(language);
  return TRUE;
}

// The languages in which |module| holds the resource, in ascending order.
std::vector<LANGID> ResourceLanguages(HMODULE module, const wchar_t* type, const wchar_t* name) {
  std::vector<LANGID> languages;
  // For a missing resource the callback never runs and the list stays empty. Sorting makes the
  // result comparable with == to a fixed list, whatever order the module holds the languages in.
  EnumResourceLanguagesW(module, type, name, AddLanguage, reinterpret_cast<LONG_PTR>(&languages));
  std::sort(languages.begin(), languages.end());
  return languages;
}

constexpr LANGID kNeutral = MAKELANGID(LANG_NEUTRAL, SUBLANG_NEUTRAL);
// MAKELANGID puts the sublanguage above the low ten bits: for US English 1 << 10 | 9 = 1033. The
// neutral Chinese below has sublanguage 0, so only its primary language 4 remains.
constexpr LANGID kEnglish = MAKELANGID(LANG_ENGLISH, SUBLANG_ENGLISH_US);  // 1033
constexpr LANGID kGerman = MAKELANGID(LANG_GERMAN, SUBLANG_GERMAN);        // 1031
constexpr LANGID kFrench = MAKELANGID(LANG_FRENCH, SUBLANG_FRENCH);        // 1036
constexpr LANGID kChinese = MAKELANGID(LANG_CHINESE, SUBLANG_NEUTRAL);     // 4
// Kept in ascending order (4, 1031, 1033, 1036), because it is compared directly with the sorted
// result of ResourceLanguages.
const std::vector<LANGID> kTextLanguages{kChinese, kGerman, kEnglish, kFrench};

// Acts out a user in |language| for the wizard's own language choice and for the platform's
// neutral lookup (the thread's locale and user-interface language), and optionally the Chinese
// edition.
class UserInterfaceLanguage {
 public:
  // The initializers save the thread's settings before the body changes them. The two thread calls
  // affect the calling thread only, so the lookups under test must run on that same thread.
  explicit UserInterfaceLanguage(LANGID language, bool chineseEdition = false)
      : locale_(GetThreadLocale()), uiLanguage_(GetThreadUILanguage()) {
    SetUserInterfaceLanguageForTesting(language);
    SetChineseEditionForTesting(chineseEdition);
    SetThreadLocale(MAKELCID(language, SORT_DEFAULT));
    SetThreadUILanguage(language);
  }
  // A copy would put the thread's settings back a second time, at the end of its own lifetime.
  UserInterfaceLanguage(const UserInterfaceLanguage&) = delete;
  UserInterfaceLanguage& operator=(const UserInterfaceLanguage&) = delete;
  // The thread gets its saved values back, but the two test settings get fixed values, not earlier
  // ones. Instances therefore must not be nested: the inner one would end the outer one's language
  // as well.
  ~UserInterfaceLanguage() {
    SetThreadUILanguage(uiLanguage_);
    SetThreadLocale(locale_);
    SetChineseEditionForTesting(std::nullopt);
    SetUserInterfaceLanguageForTesting(0);
  }

 private:
  LCID locale_;
  LANGID uiLanguage_;
};

// ---- Dialog templates -------------------------------------------------------------------------

struct ExpectedControl {
  // The field widths follow the extended template format, in which a control's id has 32 bits and
  // its position and size are signed 16-bit dialog units, not pixels.
  DWORD id;
  const wchar_t* className;
  const wchar_t* text;
  short x, y, cx, cy;
  DWORD style;
  DWORD exStyle;
};

struct ExpectedTemplate {
  WORD id;
  const char* page;
  short cx, cy;
  DWORD extraStyle;  // beyond the style every page template has
  std::vector<ExpectedControl> controls;
};

// DS_SETFONT and DS_FIXEDSYS together are what the SDK names DS_SHELLFONT. WS_CHILD lets the
// template become a page inside a parent window.
constexpr DWORD kPageStyle = WS_CHILD | DS_CONTROL | DS_SETFONT | DS_FIXEDSYS;
constexpr DWORD kShown = WS_CHILD | WS_VISIBLE;

// The controls of a row stand in the order of the template, because the test compares them by
// index. Styles are complete values, since the test compares them for equality.
const ExpectedTemplate kTemplates[] = {
    {3098,
     "license",
     350,
     250,
     0,
     {{1001, L"RichEdit50W", L"", 7, 7, 336, 196,
       kShown | WS_BORDER | WS_VSCROLL | ES_MULTILINE | ES_READONLY, 0},
      {1002, L"Button", L"Check1", 109, 218, 150, 10, kShown | WS_TABSTOP | BS_AUTOCHECKBOX, 0}}},
    {263, "empty", 350, 250, WS_TABSTOP, {}},
    {236,
     "custom install",
     350,
     250,
     0,
     {{1010, L"Button", L"Check1", 7, 21, 39, 10, kShown | WS_TABSTOP | BS_AUTOCHECKBOX, 0},
      {1011, L"Static", L"Static", 7, 43, 250, 19,
       kShown | WS_GROUP | SS_LEFTNOWORDWRAP | SS_CENTERIMAGE | SS_PATHELLIPSIS, WS_EX_CLIENTEDGE},
      {1012, L"Button", L"Button1", 279, 49, 49, 19, kShown | WS_TABSTOP, 0}}},
    {224,
     "progress",
     350,
     250,
     0,
     {{1006, L"msctls_progress32", L"", 7, 127, 336, 14, kShown | WS_BORDER, 0},
      {1007, L"Static", L"Static", 7, 74, 336, 8, kShown | WS_GROUP | SS_LEFT, 0}}},
    {226,
     "completion",
     316,
     184,
     0,
     {{1030, L"Static", L"Static", 7, 74, 336, 8, kShown | WS_GROUP | SS_CENTER, 0}}},
    {237,
     "error",
     316,
     184,
     WS_TABSTOP,
     {{1024, L"SysLink", L"<a>SysLink1</a>", 48, 135, 115, 14, kShown | WS_TABSTOP, 0}}},
};

struct ParsedControl {
  DWORD id = 0;
  std::wstring className, text;
  short x = 0, y = 0, cx = 0, cy = 0;
  DWORD style = 0, exStyle = 0;
};

// What TemplateReader extracts. The font fields keep their defaults when the template's style asks
// for no font, and |controls| follows the order in the template.
struct ParsedTemplate {
  bool extended = false;
  DWORD style = 0, exStyle = 0;
  short x = 0, y = 0, cx = 0, cy = 0;
  WORD pointSize = 0;
  std::wstring typeface;
  std::vector<ParsedControl> controls;
};

// Reads an extended dialog template (the DIALOGEX layout). False when it is cut short.
class TemplateReader {
 public:
  // The reader borrows the bytes. |at_| is the reading position, and |begin_| is kept because
  // alignment is counted from the start of the template.
  TemplateReader(const BYTE* bytes, size_t size) : begin_(bytes), at_(bytes), end_(bytes + size) {}

  bool Read(ParsedTemplate* out) {
    // Declarators are evaluated from left to right, so the version is read before the signature.
    // An extended template starts with the words 1 and 0xFFFF; anything else is refused before
    // further fields are read.
    const WORD version = Word(), signature = Word();
    out->extended = version == 1 && signature == 0xFFFF;
    if (!out->extended) return false;
    Dword();  // help id
    out->exStyle = Dword();
    out->style = Dword();
    const WORD count = Word();
    // The comma operator fixes the order of the four reads, which must be that of the format.
    out->x = Short(), out->y = Short(), out->cx = Short(), out->cy = Short();
    NameOrOrdinal();  // menu
    NameOrOrdinal();  // class
    NameOrOrdinal();  // title
    // The font fields follow the title only when the style asks for a font. Leaving them unread
    // would shift the position of the controls that come after them.
    if (out->style & (DS_SETFONT | DS_SHELLFONT)) {
      out->pointSize = Word();
      Word(), Byte(), Byte();  // weight, italic, character set
      out->typeface = Text();
    }
    for (WORD i = 0; i < count; ++i) {
      // Controls start on DWORD boundaries, while the strings before them may end on any word. The
      // padding has to be skipped before the first field of a control.
      AlignToDword();
      ParsedControl control;
      Dword();  // help id
      control.exStyle = Dword();
      control.style = Dword();
      control.x = Short(), control.y = Short(), control.cx = Short(), control.cy = Short();
      control.id = Dword();
      control.className = ClassName();
      control.text = NameOrOrdinal();
      // Word() reads the length and moves past it, then the length itself is added. The right side
      // of += is evaluated first, so both moves count: a length of 0 moves on by 2 bytes, a length
      // of 6 by 8.
      at_ += Word();  // creation data
      out->controls.push_back(control);
    }
    // The primitive readers return zero beyond the end but still advance, so a single check here
    // finds a template cut short at any earlier field. Ending exactly at the end is valid.
    return at_ <= end_;
  }

 private:
  // Copies instead of casting the pointer, so the position needs no alignment. Past the end it
  // yields 0 and still advances, which Read relies on to notice a short template.
  WORD Word() {
    WORD value = 0;
    if (at_ + 2 <= end_) std::memcpy(&value, at_, 2);
    at_ += 2;
    return value;
  }
  short Short() { return static_cast<short>(Word()); }
  DWORD Dword() {
    // The low word comes first, and reading it in its own statement fixes the order. The words
    // 0x0001 and 0x5000 give 0x50000001; the cast keeps the shift unsigned.
    const DWORD low = Word();
    return low | static_cast<DWORD>(Word()) << 16;
  }
  BYTE Byte() { return at_ < end_ ? *at_++ : (++at_, 0); }
  // Rounds the offset from |begin_| up to a multiple of four: 45 becomes 48 & ~3 = 48, and 48
  // becomes 51 & ~3 = 48, so an aligned position stays where it is.
  void AlignToDword() { at_ = begin_ + ((at_ - begin_ + 3) & ~3); }
  std::wstring Text() {
    std::wstring text;
    // Stops at the terminating null, which is consumed too. In a template cut short the loop also
    // ends, because Word() returns 0 beyond the end.
    for (WORD c = Word(); c != 0 && at_ <= end_; c = Word()) text += static_cast<wchar_t>(c);
    return text;
  }
  // A name, or an ordinal given as "#n".
  std::wstring NameOrOrdinal() {
    // Looks at the first word without moving. 0xFFFF marks an ordinal in the next word; otherwise
    // the same word is the first character of a string, and Text() has to read it again. An absent
    // field is a single 0 and becomes an empty string.
    WORD first = 0;
    if (at_ + 2 <= end_) std::memcpy(&first, at_, 2);
    if (first == 0xFFFF) {
      Word();
      return L"#" + std::to_wstring(Word());
    }
    return Text();
  }
  // The predefined classes may be given by their atoms.
  std::wstring ClassName() {
    const std::wstring name = NameOrOrdinal();
    static const wchar_t* const kAtoms[] = {L"Button",  L"Edit",      L"Static",
                                            L"ListBox", L"ScrollBar", L"ComboBox"};
    // The words 0xFFFF, 0x0080 arrive here as "#128"; atom 0x80 is 128, so the result is
    // kAtoms[0], "Button". A class given by name matches no atom and is returned unchanged.
    for (int atom = 0x80; atom <= 0x85; ++atom)
      if (name == L"#" + std::to_wstring(atom)) return kAtoms[atom - 0x80];
    return name;
  }

  const BYTE* begin_;
  const BYTE* at_;
  const BYTE* end_;
};

// FALSE tells the dialog manager that the message was not handled, so its default processing
// applies. The pages are thus tested without any page code.
INT_PTR CALLBACK IgnoreMessages(HWND, UINT, WPARAM, LPARAM) { return FALSE; }

class DialogTemplates : public testing::TestWithParam<ExpectedTemplate> {
 protected:
  // Runs once before the tests of this suite. A dialog cannot be created while the class of one of
  // its controls is unregistered. The results are only stored here; the test that creates windows
  // asserts them.
  static void SetUpTestSuite() {
    // The license page's rich edit class and the progress and link classes.
    richEdit50.reset(LoadLibraryW(L"Msftedit.DLL"));
    INITCOMMONCONTROLSEX classes{sizeof classes,
                                 ICC_STANDARD_CLASSES | ICC_PROGRESS_CLASS | ICC_LINK_CLASS};
    commonControls = InitCommonControlsEx(&classes);
  }
  // Unloads the library once the tests have destroyed their dialogs; a live control would be left
  // with a window procedure in unloaded code.
  static void TearDownTestSuite() { richEdit50.reset(); }

  static UniqueModule richEdit50;
  static BOOL commonControls;
};
UniqueModule DialogTemplates::richEdit50;
BOOL DialogTemplates::commonControls = FALSE;

// GoogleTest finds this by argument-dependent lookup and uses it to describe the parameter when a
// test fails.
void PrintTo(const ExpectedTemplate& wanted, std::ostream* out) {
  *out << "template " << wanted.id << " (" << wanted.page << " page)";
}

// Test names must be unique and made of letters, digits and underscores. The template id gives
// that: id 3098 becomes "Template3098".
std::string PrintTemplate(const testing::TestParamInfo<ExpectedTemplate>& info) {
  return "Template" + std::to_string(info.param.id);
}

// Works on the stored bytes alone and creates no window, so it can compare the exact styles and
// dialog units that a live control might alter.
TEST_P(DialogTemplates, HoldTheControlsOfTheirPage) {
  const ExpectedTemplate& wanted = GetParam();
  HRSRC found = FindResourceW(OwnModule(), MAKEINTRESOURCEW(wanted.id), RT_DIALOG);
  ASSERT_NE(found, nullptr) << wanted.page;
  // With the neutral version as the only one, the lookup above cannot have picked a translation
  // that differs from what other users get.
  EXPECT_EQ(ResourceLanguages(OwnModule(), RT_DIALOG, MAKEINTRESOURCEW(wanted.id)),
            std::vector<LANGID>{kNeutral});
  const auto* bytes = static_cast<const BYTE*>(LockResource(LoadResource(OwnModule(), found)));
  ASSERT_NE(bytes, nullptr);

  ParsedTemplate parsed;
  ASSERT_TRUE(TemplateReader(bytes, SizeofResource(OwnModule(), found)).Read(&parsed));
  EXPECT_EQ(parsed.style, kPageStyle | wanted.extraStyle);
  EXPECT_EQ(parsed.exStyle, static_cast<DWORD>(WS_EX_CONTROLPARENT));
  EXPECT_EQ(parsed.cx, wanted.cx);
  EXPECT_EQ(parsed.cy, wanted.cy);
  EXPECT_EQ(parsed.pointSize, 8);
  EXPECT_EQ(parsed.typeface, L"MS Shell Dlg");
  // Fatal on a mismatch, because the loop below indexes both lists with the same |i|.
  ASSERT_EQ(parsed.controls.size(), wanted.controls.size());
  for (size_t i = 0; i < wanted.controls.size(); ++i) {
    const ExpectedControl& want = wanted.controls[i];
    const ParsedControl& got = parsed.controls[i];
    SCOPED_TRACE(testing::Message() << "control " << want.id);
    EXPECT_EQ(got.id, want.id);
    EXPECT_TRUE(SameClassName(got.className, want.className)) << Ascii(got.className);
    EXPECT_EQ(got.text, want.text);
    EXPECT_EQ(got.x, want.x);
    EXPECT_EQ(got.y, want.y);
    EXPECT_EQ(got.cx, want.cx);
    EXPECT_EQ(got.cy, want.cy);
    EXPECT_EQ(got.style, want.style);
    EXPECT_EQ(got.exStyle, want.exStyle);
  }
}

// The templates become pages whatever the user's language: they are language-neutral.
TEST_P(DialogTemplates, BecomeChildDialogsInEveryLanguage) {
  ASSERT_NE(richEdit50.get(), nullptr) << "Msftedit.DLL: error " << GetLastError();
  ASSERT_TRUE(commonControls);
  const ExpectedTemplate& wanted = GetParam();
  // A window with WS_CHILD cannot be created without a parent. This one is never shown, and it is
  // declared before the pages so that it outlives them.
  UniqueWindow parent(CreateWindowExW(0, L"STATIC", L"", WS_POPUP, 0, 0, 600, 450, nullptr, nullptr,
                                      OwnModule(), nullptr));
  ASSERT_TRUE(parent);
  // The Chinese user has a full language id, 2 << 10 | 4 = 2052, not the neutral 4 under which the
  // texts are stored.
  const LANGID languages[] = {kEnglish, kGerman, kFrench,
                              MAKELANGID(LANG_CHINESE, SUBLANG_CHINESE_SIMPLIFIED)};
  for (LANGID language : languages) {
    // Has to come before the page is created, because CreateDialogParamW finds the template by the
    // thread's language. At the end of each round the page is destroyed first, then the language
    // is put back.
    UserInterfaceLanguage user(language);
    SCOPED_TRACE(testing::Message() << "language " << language);
    UniqueWindow page(CreateDialogParamW(OwnModule(), MAKEINTRESOURCEW(wanted.id), parent.get(),
                                         IgnoreMessages, 0));
    ASSERT_TRUE(page) << wanted.page << ": error " << GetLastError();
    EXPECT_EQ(GetParent(page.get()), parent.get());
    EXPECT_TRUE(GetWindowLongW(page.get(), GWL_STYLE) & WS_CHILD);
    EXPECT_TRUE(GetWindowLongW(page.get(), GWL_EXSTYLE) & WS_EX_CONTROLPARENT);
    for (const ExpectedControl& control : wanted.controls) {
      HWND child = GetDlgItem(page.get(), static_cast<int>(control.id));
      ASSERT_NE(child, nullptr) << "control " << control.id;
      wchar_t className[64] = {};
      GetClassNameW(child, className, 64);
      EXPECT_TRUE(SameClassName(className, control.className))
          << "control " << control.id << " is of class " << Ascii(className);
      // Controls may trade their border and scroll-bar styles for their own drawing; the
      // template holds the exact styles.
      const DWORD common = WS_CHILD | WS_VISIBLE | WS_TABSTOP;
      // WS_VISIBLE is the control's own style bit and is set although the parent stays hidden;
      // IsWindowVisible would report false here. For progress bar 1006 the expected WS_BORDER is
      // masked out, leaving WS_CHILD | WS_VISIBLE.
      EXPECT_EQ(GetWindowLongW(child, GWL_STYLE) & common, control.style & common)
          << "control " << control.id;
    }
  }
}

// Runs both tests once for each row of kTemplates.
INSTANTIATE_TEST_SUITE_P(WizardPages, DialogTemplates, testing::ValuesIn(kTemplates),
                         PrintTemplate);

// ---- Icon -------------------------------------------------------------------------------------

#pragma pack(push, 2)
struct GroupIconHeader {
  // These structures mirror the bytes of an icon group resource: this header of 6 bytes, followed
  // by |count| entries.
  WORD reserved, type, count;
};
// Two-byte packing makes an entry 14 bytes long, as stored. Default alignment would pad it to 16,
// and from the second entry on the fields would be read from the wrong place.
struct GroupIconEntry {
  BYTE width, height, colours, reserved;
  WORD planes, bitCount;
  DWORD bytes;
  // The id of the RT_ICON resource that holds the image itself.
  WORD id;
};
#pragma pack(pop)

TEST(InstallerIcon, HoldsFourSizesInTrueColourWithAlpha) {
  HRSRC found = FindResourceW(OwnModule(), MAKEINTRESOURCEW(201), RT_GROUP_ICON);
  ASSERT_NE(found, nullptr);
  const auto* bytes = static_cast<const BYTE*>(LockResource(LoadResource(OwnModule(), found)));
  ASSERT_GE(SizeofResource(OwnModule(), found), sizeof(GroupIconHeader));
  GroupIconHeader header;
  std::memcpy(&header, bytes, sizeof header);
  ASSERT_EQ(header.count, 4);
  // The size must fit exactly: 6 + 4 * 14 = 62 bytes. This also keeps the copies in the loop below
  // within the resource.
  ASSERT_EQ(SizeofResource(OwnModule(), found), sizeof header + 4 * sizeof(GroupIconEntry));
  std::vector<int> sizes;
  for (int i = 0; i < header.count; ++i) {
    GroupIconEntry entry;
    std::memcpy(&entry, bytes + sizeof header + i * sizeof entry, sizeof entry);
    // The width is a single byte and cannot hold 256, so the format stores 0 for it.
    sizes.push_back(entry.width ? entry.width : 256);
    EXPECT_EQ(entry.bitCount, 32);
    EXPECT_NE(FindResourceW(OwnModule(), MAKEINTRESOURCEW(entry.id), RT_ICON), nullptr);
  }
  EXPECT_EQ(sizes, (std::vector<int>{16, 32, 48, 256}));

  // The main window's class icon, and each size as the shell asks for it.
  EXPECT_NE(LoadIconW(OwnModule(), MAKEINTRESOURCEW(201)), nullptr);
  for (int size : sizes) {
    // Without LR_SHARED each call gives an icon that the caller has to destroy, hence the owner.
    // The shared icon from LoadIconW above needs none.
    UniqueIcon icon(static_cast<HICON>(
        LoadImageW(OwnModule(), MAKEINTRESOURCEW(201), IMAGE_ICON, size, size, 0)));
    ASSERT_TRUE(icon) << size;
    ICONINFO info{};
    ASSERT_TRUE(GetIconInfo(icon.get(), &info));
    // GetIconInfo creates both bitmaps for the caller. They get their owners before the next
    // assertion can leave the test, so neither leaks.
    UniqueGdiObject colour(info.hbmColor), mask(info.hbmMask);
    BITMAP bitmap{};
    ASSERT_TRUE(GetObjectW(colour.get(), sizeof bitmap, &bitmap));
    EXPECT_EQ(bitmap.bmWidth, size);
    EXPECT_EQ(bitmap.bmHeight, size);
  }
}

// ---- Pictures ---------------------------------------------------------------------------------

struct PictureCase {
  const wchar_t* name;
  int size;
  // Must not be empty: the lookup test takes the first entry as the language whose copy users
  // should get.
  std::vector<LANGID> languages;
};

void PrintTo(const PictureCase& picture, std::ostream* out) { *out << Ascii(picture.name); }

const PictureCase kPictures[] = {
    {L"QUARNEL_LOGO", 128, {kNeutral}},        {L"INSTALL_ERROR", 200, {kEnglish}},
    {L"INSTALL_COMPLETE", 200, {kNeutral}},    {L"QUARNEL_LOGO_LARGE", 256, {kNeutral}},
    {L"INSTALL_ERROR_LARGE", 400, {kNeutral}}, {L"INSTALL_COMPLETE_LARGE", 400, {kNeutral}}};

class Pictures : public testing::TestWithParam<PictureCase> {
 protected:
  // GDI+ has to be running before the first Gdiplus object is made, and it is shut down only after
  // the tests have destroyed theirs.
  static void SetUpTestSuite() {
    Gdiplus::GdiplusStartupInput input;
    Gdiplus::GdiplusStartup(&gdiplusToken, &input, nullptr);
  }
  static void TearDownTestSuite() { Gdiplus::GdiplusShutdown(gdiplusToken); }
  static ULONG_PTR gdiplusToken;
};
ULONG_PTR Pictures::gdiplusToken = 0;

// PNG stores its numbers with the highest byte first: 00 00 01 00 is 256. The first byte is cast
// before the shift, since 0x80 or more shifted by 24 does not fit in a signed int.
uint32_t BigEndian(const BYTE* p) {
  return static_cast<uint32_t>(p[0]) << 24 | p[1] << 16 | p[2] << 8 | p[3];
}

TEST_P(Pictures, AreRgbaPngsOfTheirSize) {
  const PictureCase& picture = GetParam();
  EXPECT_EQ(ResourceLanguages(OwnModule(), L"TYPE_PNG_IMAGE", picture.name), picture.languages);
  const BYTE* png = nullptr;
  DWORD size = 0;
  ASSERT_EQ(FindResourceData(picture.name, L"TYPE_PNG_IMAGE", &png, &size), 0u);
  // 33 bytes are the signature (8) and the whole IHDR chunk: length 4, type 4, data 13 and
  // checksum 4. A valid file has more chunks after that, and the reads up to png[25] stay inside
  // the data.
  ASSERT_GT(size, 33u);
  EXPECT_EQ(std::memcmp(png, "\x89PNG\r\n\x1A\n", 8), 0);
  EXPECT_EQ(BigEndian(png + 8), 13u);
  EXPECT_EQ(std::memcmp(png + 12, "IHDR", 4), 0);
  EXPECT_EQ(BigEndian(png + 16), static_cast<uint32_t>(picture.size));  // width
  EXPECT_EQ(BigEndian(png + 20), static_cast<uint32_t>(picture.size));  // height
  EXPECT_EQ(png[24], 8);                                                // bits per channel
  EXPECT_EQ(png[25], 6);  // colour type: RGB with alpha
}

// Decoded as the pages do: through a stream over a copy, with GDI+.
TEST_P(Pictures, DecodeWithATransparentBackground) {
  const PictureCase& picture = GetParam();
  // GDI+ may read from the stream for as long as the bitmap exists. The stream is declared first,
  // so it is released after the bitmap.
  ComPtr<IStream> stream;
  ASSERT_EQ(ResourceToStream(picture.name, L"TYPE_PNG_IMAGE", stream.put()), S_OK);
  Gdiplus::Bitmap bitmap(stream.get());
  ASSERT_EQ(bitmap.GetLastStatus(), Gdiplus::Ok);
  EXPECT_EQ(bitmap.GetWidth(), static_cast<UINT>(picture.size));
  EXPECT_EQ(bitmap.GetHeight(), static_cast<UINT>(picture.size));
  EXPECT_TRUE(Gdiplus::IsAlphaPixelFormat(bitmap.GetPixelFormat()));
  // For a picture of 128 pixels the last index is 127 and the middle is 64.
  const int last = picture.size - 1, middle = picture.size / 2;
  for (const POINT corner : {POINT{0, 0}, POINT{last, 0}, POINT{0, last}, POINT{last, last}}) {
    Gdiplus::Color colour;
    ASSERT_EQ(bitmap.GetPixel(corner.x, corner.y, &colour), Gdiplus::Ok);
    // The four corners stand for the background. The opaque centre below shows that the picture is
    // not simply transparent all over.
    EXPECT_EQ(colour.GetAlpha(), 0) << corner.x << "," << corner.y;
  }
  Gdiplus::Color centre;
  ASSERT_EQ(bitmap.GetPixel(middle, middle, &centre), Gdiplus::Ok);
  EXPECT_EQ(centre.GetAlpha(), 255);
}

INSTANTIATE_TEST_SUITE_P(WizardPictures, Pictures, testing::ValuesIn(kPictures),
                         [](const testing::TestParamInfo<PictureCase>& info) {
                           // The resource name becomes part of the test name, so names in
                           // kPictures must be unique and hold only letters, digits and
                           // underscores.
                           return Ascii(info.param.name);
                         });

struct User {
  LANGID language;
  bool chineseEdition;
};

// Lets the assertions below name the user who got the wrong resource, for example "user interface
// 1031 in the Chinese edition".
std::ostream& operator<<(std::ostream& out, const User& user) {
  return out << "user interface " << user.language
             << (user.chineseEdition ? " in the Chinese edition" : "");
}

// The pictures exist once: every user finds them, the English-only error picture included.
TEST(Pictures, AreFoundInEveryUserInterfaceLanguage) {
  // Includes users whose exact language no picture has, such as Swiss German (2 << 10 | 7 = 2055)
  // and Spanish, so that the lookup has to fall back.
  const User users[] = {{kEnglish, false},
                        {kGerman, false},
                        {MAKELANGID(LANG_GERMAN, SUBLANG_GERMAN_SWISS), false},
                        {kFrench, false},
                        {MAKELANGID(LANG_SPANISH, SUBLANG_SPANISH_MODERN), false},
                        {kEnglish, true}};
  for (const User& user : users) {
    UserInterfaceLanguage acting(user.language, user.chineseEdition);
    for (const PictureCase& picture : kPictures) {
      const BYTE* data = nullptr;
      EXPECT_EQ(FindResourceData(picture.name, L"TYPE_PNG_IMAGE", &data, nullptr), 0u) << user;
      // Compares addresses, not contents: equal pointers prove that the lookup chose this very
      // copy in this module.
      EXPECT_EQ(reinterpret_cast<const char*>(data),
                ResourceAddress(OwnModule(), L"TYPE_PNG_IMAGE", picture.name, picture.languages[0]))
          << user;
    }
  }
}

// ---- Page texts -------------------------------------------------------------------------------

// A hidden rich edit control of |className| holding an RTF document.
class RichText {
 public:
  // The library that registers |className| must be loaded first; otherwise no window is made and
  // exists() is false. The window is never shown. ES_READONLY stops a user's typing but not the
  // streaming in Load.
  explicit RichText(const wchar_t* className)
      : window_(CreateWindowExW(0, className, L"", WS_POPUP | ES_MULTILINE | ES_READONLY, 0, 0, 400,
                                300, nullptr, nullptr, OwnModule(), nullptr)) {}

  bool exists() const { return window_.valid(); }

  // Streams |rtf| in as the pages do (SF_RTF); false when the control takes nothing.
  bool Load(const std::string& rtf) {
    // May live on the stack, because SendMessageW returns only after the control has finished
    // calling Read.
    Source source{&rtf, 0};
    EDITSTREAM stream{};
    stream.dwCookie = reinterpret_cast<DWORD_PTR>(&source);
    stream.pfnCallback = Read;
    const LRESULT read =
        SendMessageW(window_.get(), EM_STREAMIN, SF_RTF, reinterpret_cast<LPARAM>(&stream));
    // The message returns the number of characters read, so an empty document also counts as a
    // failure. |dwError| would carry a non-zero result of the callback.
    return read > 0 && stream.dwError == 0;
  }

  std::wstring Text() const {
    // One more character makes room for the terminating null. The reported length may be larger
    // than the real one, so the string is cut to the count actually copied, which leaves out the
    // null.
    std::wstring text(GetWindowTextLengthW(window_.get()) + 1, L'\0');
    text.resize(GetWindowTextW(window_.get(), text.data(), static_cast<int>(text.size())));
    return text;
  }

  // The occurrences of |text| in the visible text, found the way the pages' replacement finds
  // them (EM_FINDTEXTEXW, downwards, case matched).
  int Occurrences(const wchar_t* text) const {
    FINDTEXTEXW find{};
    // The range from 0 to -1 is the whole document. Only its start moves in the loop.
    find.chrg = {0, -1};
    find.lpstrText = text;
    int found = 0;
    while (SendMessageW(window_.get(), EM_FINDTEXTEXW, FR_DOWN | FR_MATCHCASE,
                        reinterpret_cast<LPARAM>(&find)) >= 0) {
      ++found;
      // Continues behind the match, which the control reported in |chrgText|. If "%HOSTNAME%" (10
      // characters) is found at 40, the next search starts at 50. |text| must not be empty, or the
      // start might not advance.
      find.chrg.cpMin = find.chrgText.cpMax;
    }
    return found;
  }

 private:
  struct Source {
    // Borrowed from the caller of Load, whose string stays alive for the whole call.
    const std::string* bytes;
    size_t at;
  };
  static DWORD CALLBACK Read(DWORD_PTR cookie, BYTE* buffer, LONG wanted, LONG* given) {
    auto* from = reinterpret_cast<Source*>(cookie);
    // Gives no more than is left, and 0 at the end, which tells the control to stop. If it asks
    // for 4096 bytes at a time, a document of 10000 is delivered as 4096, 4096, 1808 and 0.
    const size_t count = std::min<size_t>(wanted, from->bytes->size() - from->at);
    std::memcpy(buffer, from->bytes->data() + from->at, count);
    from->at += count;
    *given = static_cast<LONG>(count);
    return 0;
  }

  UniqueWindow window_;
};

class PageTexts : public testing::Test {
 protected:
  // Two libraries, because the tests use two classes: RICHED20.DLL registers RichEdit20W for the
  // page texts and Msftedit.DLL registers RichEdit50W for the license.
  static void SetUpTestSuite() {
    richEdit20.reset(LoadLibraryW(L"RICHED20.DLL"));
    richEdit50.reset(LoadLibraryW(L"Msftedit.DLL"));
  }
  // The controls are local to the tests and gone by now. Unloading earlier would take the code of
  // a live window's procedure away.
  static void TearDownTestSuite() {
    richEdit50.reset();
    richEdit20.reset();
  }
  static UniqueModule richEdit20, richEdit50;
};
UniqueModule PageTexts::richEdit20, PageTexts::richEdit50;

struct PageTextCase {
  const wchar_t* name;
  LANGID language;
  const wchar_t* placeholder;
  int occurrences;
  const wchar_t* phrase;  // a phrase of the language, to show that its letters came through
};

// A \x escape takes in all hexadecimal digits that follow it. The French phrase is therefore
// split: without the breaks, the "e" after \x2019 and the "c" after \x00E9 would become part of
// the character codes. In \x00FChrt the "h" ends the escape by itself.
const PageTextCase kPageTexts[] = {
    {L"HOST_RUNNING_TEXT", kEnglish, L"%HOSTNAME%", 2, L"To continue installing:"},
    {L"HOST_RUNNING_TEXT", kGerman, L"%HOSTNAME%", 2, L"wird ausgef\x00FChrt."},
    {L"HOST_RUNNING_TEXT", kFrench, L"%HOSTNAME%", 2,
     L"en cours d\x2019"
     L"ex\x00E9"
     L"cution."},
    {L"HOST_RUNNING_TEXT", kChinese, L"%HOSTNAME%", 2, L"\x6B63\x5728\x8FD0\x884C"},  // 正在运行
    {L"READY_TO_PROCEED_TEXT", kEnglish, L"%PRODUCTNAME%", 1, L"Installer is ready to proceed."},
    {L"READY_TO_PROCEED_TEXT", kGerman, L"%PRODUCTNAME%", 1, L"\x201EWeiter\x201C"},
    {L"READY_TO_PROCEED_TEXT", kFrench, L"%PRODUCTNAME%", 1,
     L"Cliquez sur \x00AB\x00A0Suivant\x00A0\x00BB"},
    {L"READY_TO_PROCEED_TEXT", kChinese, L"%PRODUCTNAME%", 1, L"\x4E0B\x4E00\x6B65"},  // 下一步
};

TEST_F(PageTexts, ExistInTheFourLanguages) {
  // The whole lists are compared, so an additional language fails the test just as a missing one
  // does.
  for (const wchar_t* name : {L"HOST_RUNNING_TEXT", L"READY_TO_PROCEED_TEXT"})
    EXPECT_EQ(ResourceLanguages(OwnModule(), L"TYPE_RTF", name), kTextLanguages);
  EXPECT_EQ(ResourceLanguages(OwnModule(), L"TYPE_LICENSE", L"LICENSE_TEXT"), kTextLanguages);
}

// The placeholders are visible text, wherever the formatting runs of the document split them.
TEST_F(PageTexts, ShowTheirPlaceholdersInTheirLanguage) {
  ASSERT_NE(richEdit20.get(), nullptr) << "RICHED20.DLL: error " << GetLastError();
  for (const PageTextCase& page : kPageTexts) {
    SCOPED_TRACE(testing::Message() << Ascii(page.name) << " in language " << page.language);
    // Asks for the exact language and does not go through the wizard's lookup, which the next test
    // covers.
    const std::string rtf = ResourceBytes(OwnModule(), L"TYPE_RTF", page.name, page.language);
    ASSERT_FALSE(rtf.empty());
    // rfind with position 0 can match only at the start, so the result 0 means that the text
    // begins with this prefix.
    EXPECT_EQ(rtf.rfind("{\\rtf1\\ansi", 0), 0u);
    // A new control for each text, so nothing of the previous one is counted.
    RichText control(L"RichEdit20W");
    ASSERT_TRUE(control.exists());
    ASSERT_TRUE(control.Load(rtf));
    const std::wstring text = control.Text();
    EXPECT_EQ(control.Occurrences(page.placeholder), page.occurrences);
    EXPECT_NE(text.find(page.phrase), std::wstring::npos);
    EXPECT_NE(text.find(L'\x2022'), std::wstring::npos) << "no bullet";
    // A backslash in the visible text would mean that the control took the RTF source as plain
    // text.
    EXPECT_EQ(text.find(L'\\'), std::wstring::npos) << "RTF shown as text";
  }
}

// The wizard's lookup gives each user the text of their language.
TEST_F(PageTexts, AreChosenByTheUsersLanguage) {
  // Regional variants map to the stored language: Austrian German, 3 << 10 | 7 = 3079, gets 1031.
  // The Chinese edition overrides the user's language, so an English or German user gets the
  // Chinese text there.
  const struct {
    User user;
    LANGID expected;
  } cases[] = {{{kGerman, false}, kGerman},
               {{MAKELANGID(LANG_GERMAN, SUBLANG_GERMAN_AUSTRIAN), false}, kGerman},
               {{kFrench, false}, kFrench},
               {{MAKELANGID(LANG_FRENCH, SUBLANG_FRENCH_CANADIAN), false}, kFrench},
               {{kEnglish, false}, kEnglish},
               {{kEnglish, true}, kChinese},
               {{kGerman, true}, kChinese}};
  const struct {
    const wchar_t* type;
    const wchar_t* name;
  } texts[] = {{L"TYPE_RTF", L"HOST_RUNNING_TEXT"},
               {L"TYPE_RTF", L"READY_TO_PROCEED_TEXT"},
               {L"TYPE_LICENSE", L"LICENSE_TEXT"}};
  for (const auto& test : cases) {
    UserInterfaceLanguage acting(test.user.language, test.user.chineseEdition);
    for (const auto& text : texts) {
      const BYTE* data = nullptr;
      ASSERT_EQ(FindResourceData(text.name, text.type, &data, nullptr), 0u) << test.user;
      // Addresses are needed here: the license has the same bytes in all four languages, so only
      // the position shows which copy was chosen.
      EXPECT_EQ(reinterpret_cast<const char*>(data),
                ResourceAddress(OwnModule(), text.type, text.name, test.expected))
          << Ascii(text.name) << " for the " << test.user;
    }
  }
}

// One English RTF document (version 1, ANSI, code page 1252) under every language, which the
// license page's control shows as formatted text.
TEST_F(PageTexts, LicenseIsOneRtfDocumentShownAsText) {
  ASSERT_NE(richEdit50.get(), nullptr) << "Msftedit.DLL: error " << GetLastError();
  const std::string english =
      ResourceBytes(OwnModule(), L"TYPE_LICENSE", L"LICENSE_TEXT", kEnglish);
  EXPECT_EQ(english.rfind("{\\rtf1\\ansi\\ansicpg1252", 0), 0u);
  for (LANGID language : kTextLanguages)
    EXPECT_EQ(ResourceBytes(OwnModule(), L"TYPE_LICENSE", L"LICENSE_TEXT", language), english)
        << language;

  // The class that the license template names for its control 1001, so the text is checked in the
  // kind of control the page uses.
  RichText control(L"RichEdit50W");
  ASSERT_TRUE(control.exists());
  ASSERT_TRUE(control.Load(english));
  const std::wstring text = control.Text();
  EXPECT_EQ(text.rfind(L"LUMIVANE X4 END-USER LICENSE AGREEMENT", 0), 0u);
  EXPECT_NE(text.find(L"Quarnel, publishing as Lumivane Software (\x201CQuarnel\x201D"),
            std::wstring::npos);
  EXPECT_NE(text.find(L"Copyright \x00A9 Quarnel."), std::wstring::npos);
  EXPECT_EQ(text.find(L'\\'), std::wstring::npos) << "RTF shown as text";
}

// ---- The installer ----------------------------------------------------------------------------

// The installer carries each of these resources in the same languages with the same bytes.
TEST(InstallerResources, AreTheOnesCheckedHere) {
  const std::wstring installer = InstallerPath();
  ASSERT_FALSE(installer.empty()) << "give the installer's path as the first argument";
  // As a data file the installer is only mapped: none of its code runs, yet the resource functions
  // accept the handle.
  UniqueModule module(LoadLibraryExW(installer.c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE));
  ASSERT_TRUE(module) << "error " << GetLastError();
  const struct {
    const wchar_t* type;
    const wchar_t* name;
  } resources[] = {{RT_DIALOG, MAKEINTRESOURCEW(3098)},
                   {RT_DIALOG, MAKEINTRESOURCEW(263)},
                   {RT_DIALOG, MAKEINTRESOURCEW(236)},
                   {RT_DIALOG, MAKEINTRESOURCEW(224)},
                   {RT_DIALOG, MAKEINTRESOURCEW(226)},
                   {RT_DIALOG, MAKEINTRESOURCEW(237)},
                   {RT_GROUP_ICON, MAKEINTRESOURCEW(201)},
                   {L"TYPE_PNG_IMAGE", L"QUARNEL_LOGO"},
                   {L"TYPE_PNG_IMAGE", L"INSTALL_ERROR"},
                   {L"TYPE_PNG_IMAGE", L"INSTALL_COMPLETE"},
                   {L"TYPE_PNG_IMAGE", L"QUARNEL_LOGO_LARGE"},
                   {L"TYPE_PNG_IMAGE", L"INSTALL_ERROR_LARGE"},
                   {L"TYPE_PNG_IMAGE", L"INSTALL_COMPLETE_LARGE"},
                   {L"TYPE_LICENSE", L"LICENSE_TEXT"},
                   {L"TYPE_RTF", L"HOST_RUNNING_TEXT"},
                   {L"TYPE_RTF", L"READY_TO_PROCEED_TEXT"}};
  for (const auto& resource : resources) {
    const std::vector<LANGID> languages =
        ResourceLanguages(OwnModule(), resource.type, resource.name);
    // A name made by MAKEINTRESOURCEW is a number in a pointer and must not be read as a string.
    // IS_INTRESOURCE tells the two apart: template 3098 is printed as "3098", a picture by its
    // name.
    SCOPED_TRACE(testing::Message()
                 << (IS_INTRESOURCE(resource.name)
                         ? std::to_string(reinterpret_cast<UINT_PTR>(resource.name))
                         : Ascii(resource.name)));
    // Without this, a resource missing from both programs would give two equal, empty lists and
    // pass.
    ASSERT_FALSE(languages.empty());
    EXPECT_EQ(ResourceLanguages(module.get(), resource.type, resource.name), languages);
    // EXPECT_TRUE on the comparison keeps the contents, which may be large and binary, out of the
    // failure message; the language is enough to find the resource.
    for (LANGID language : languages)
      EXPECT_TRUE(ResourceBytes(module.get(), resource.type, resource.name, language) ==
                  ResourceBytes(OwnModule(), resource.type, resource.name, language))
          << "language " << language;
  }
}

}  // namespace
