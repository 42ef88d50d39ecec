#include "platform/win32/win32_osc_sender.h"

#include "platform/win32/win32_text.h"

bool OscSenderWin32::open(const std::string&, std::uint16_t) {
  reportWin32("OSC output is not available in the Windows build");
  return false;
}
