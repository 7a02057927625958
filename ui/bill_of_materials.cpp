/*
 * Cuts the text at its first NUL, walks it line feed by line feed and joins the formatted entries
 * into one message. Characters after the last line feed are dropped, and a line that is too short
 * is skipped without ending the walk.
 */
#include "ui/bill_of_materials.h"

#include <cwchar>

namespace lumivane {

namespace {

constexpr size_t kShortestEntry = 5;
constexpr size_t kLongestFormattedLine = 1023;

std::wstring VersionPart(unsigned long number) {
  return std::to_wstring((number >> 16) & 0xFFFF) + L"." + std::to_wstring(number & 0xFFFF);
}

std::wstring FormatEntry(const std::wstring& line) {
  const size_t colon = line.find(L':');
  const std::wstring name = colon == std::wstring::npos ? line : line.substr(0, colon);
  const std::wstring numbers = colon == std::wstring::npos ? line : line.substr(colon + 1);
  const wchar_t* cursor = numbers.c_str();
  wchar_t* end = nullptr;
  const unsigned long high = std::wcstoul(cursor, &end, 10);
  cursor = end;
  const unsigned long low = std::wcstoul(cursor, &end, 10);
  std::wstring formatted =
      name + L" version " + VersionPart(high) + L"." + VersionPart(low) + L"\n";
  if (formatted.size() > kLongestFormattedLine) formatted.resize(kLongestFormattedLine);
  return formatted;
}

}  // namespace

std::wstring BillOfMaterialsMessage(const std::wstring& text) {
  const std::wstring content = text.substr(0, text.find(L'\0'));
  std::wstring message;
  size_t start = 0;
  for (size_t end; (end = content.find(L'\n', start)) != std::wstring::npos; start = end + 1) {
    const std::wstring line = content.substr(start, end - start);
    if (line.size() >= kShortestEntry) message += FormatEntry(line);
  }
  return message;
}

}  // namespace lumivane
