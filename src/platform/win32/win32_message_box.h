#pragma once

#include <string_view>

#include "platform/message_box.h"

// The system's message box with an OK button, owned by no window.
class MessageBoxWin32 final : public MessageBoxDialog {
 public:
  void show(std::string_view text, std::string_view caption) override;
};
