#include "platform/uinput/uinput_key_table.h"

#include <algorithm>

#include "platform/virtual_keys.h"

std::uint16_t evdevKeyForVirtualKey(std::uint16_t virtualKey) {
  const VirtualKeyRow* row = findVirtualKey(virtualKey);
  return row != nullptr ? row->evdevCode : 0;
}

std::vector<std::uint16_t> evdevKeysOfTable() {
  std::vector<std::uint16_t> keys;
  for (const VirtualKeyRow& row : kVirtualKeyTable) {
    if (std::find(keys.begin(), keys.end(), row.evdevCode) == keys.end()) {
      keys.push_back(row.evdevCode);
    }
  }
  return keys;
}
