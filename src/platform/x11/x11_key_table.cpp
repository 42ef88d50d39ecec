#include "platform/x11/x11_key_table.h"

#include "platform/virtual_keys.h"

KeySym keysymForVirtualKey(std::uint16_t virtualKey) {
  const VirtualKeyRow* row = findVirtualKey(virtualKey);
  return row != nullptr ? row->keysym : NoSymbol;
}
