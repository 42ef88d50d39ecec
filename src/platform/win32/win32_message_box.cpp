#include "platform/win32/win32_message_box.h"

#include <windows.h>

#include <string>

#include "platform/win32/win32_text.h"

void MessageBoxWin32::show(std::string_view text, std::string_view caption) {
  const std::wstring wideText = widenUtf8(text);
  const std::wstring wideCaption = widenUtf8(caption);
  MessageBoxW(nullptr, wideText.c_str(), wideCaption.c_str(), MB_OK);
}
