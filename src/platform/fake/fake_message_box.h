#pragma once

#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/message_box.h"

// Records every message shown as data; the user confirms at once.
class MessageBoxFake final : public MessageBoxDialog {
 public:
  // (text, caption) of every message shown, in order.
  const std::vector<std::pair<std::string, std::string>>& shown() const { return shown_; }

  void show(std::string_view text, std::string_view caption) override;

 private:
  std::vector<std::pair<std::string, std::string>> shown_;
};
