#include "platform/win32/win32_console.h"

#include <windows.h>

#include <string>

#include "platform/win32/win32_text.h"

namespace {

// A console takes UTF-16 whatever its code page; a file or pipe takes the UTF-8 bytes.
void writeTo(HANDLE handle, std::string_view text) {
  DWORD written = 0;
  if (DWORD mode = 0; GetConsoleMode(handle, &mode)) {
    const std::wstring wide = widenUtf8(text);
    WriteConsoleW(handle, wide.data(), static_cast<DWORD>(wide.size()), &written, nullptr);
  } else {
    WriteFile(handle, text.data(), static_cast<DWORD>(text.size()), &written, nullptr);
  }
}

bool isUsable(HANDLE handle) {
  return handle != nullptr && handle != INVALID_HANDLE_VALUE &&
         GetFileType(handle) != FILE_TYPE_UNKNOWN;
}

}  // namespace

void writeToConsole(std::string_view text, bool toError) {
  if (text.empty()) {
    return;
  }
  if (const HANDLE standard = GetStdHandle(toError ? STD_ERROR_HANDLE : STD_OUTPUT_HANDLE);
      isUsable(standard)) {
    writeTo(standard, text);
    return;
  }
  // The command prompt has already shown its next prompt by now (it does not wait for a GUI
  // program): the text appears after it, and a line break leaves the cursor on a fresh line.
  if (!AttachConsole(ATTACH_PARENT_PROCESS)) {
    return;
  }
  const HANDLE console = CreateFileW(L"CONOUT$", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_WRITE,
                                     nullptr, OPEN_EXISTING, 0, nullptr);
  if (console == INVALID_HANDLE_VALUE) {
    return;
  }
  writeTo(console, "\n");
  writeTo(console, text);
  CloseHandle(console);
}
