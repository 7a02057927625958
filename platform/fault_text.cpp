/*
 * Turns the exception being handled into one line of text: Describe rethrows it to sort it by
 * type, and CurrentExceptionText adds the prefix and absorbs whatever is thrown while the text is
 * built.
 */
#include "platform/fault_text.h"

#include <windows.h>

#include <cstdint>
#include <exception>
#include <new>
#include <system_error>

#include "platform/system_message.h"
#include "platform/text.h"

namespace lumivane {

namespace {

const wchar_t kPrefix[] = L"Unexpected fault: ";

std::wstring OwnText(const char* what) {
  const std::wstring text = what ? FromUtf8(what) : std::wstring();
  return text.empty() ? L"an exception without a text" : text;
}

std::wstring SystemErrorDetail(DWORD code) {
  const std::wstring message = SystemMessageLine(code);
  return message.empty() ? L"Windows error " + std::to_wstring(code) : message;
}

std::wstring Describe() {
  try {
    // With no exception being handled this ends the program through std::terminate, which the
    // catch in CurrentExceptionText cannot stop.
    throw;
  } catch (const std::bad_alloc&) {
    return SystemErrorDetail(ERROR_NOT_ENOUGH_MEMORY);
  } catch (const std::system_error& error) {
    // Other categories number differently: 13 is EACCES as an errno value, but ERROR_INVALID_DATA
    // as a Windows code.
    if (error.code().category() == std::system_category())
      return SystemErrorDetail(static_cast<DWORD>(error.code().value()));
    return OwnText(error.what());
  } catch (const std::exception& error) {
    return OwnText(error.what());
  } catch (std::uint32_t code) {
    // What the rich edit library loaders throw.
    return SystemErrorDetail(code);
  } catch (...) {
    return L"an exception of unknown kind";
  }
}

}  // namespace

std::wstring CurrentExceptionText() noexcept {
  try {
    return kPrefix + Describe();
  } catch (...) {
    return std::wstring();
  }
}

}  // namespace lumivane
