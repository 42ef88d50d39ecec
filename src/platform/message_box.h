#pragma once

#include <string_view>

// A modal message with an OK button, owned by no window.
class MessageBoxDialog {
 public:
  virtual ~MessageBoxDialog() = default;

  // Shows `text` under the title `caption` (both UTF-8) and returns when the
  // user closed it.
  virtual void show(std::string_view text, std::string_view caption) = 0;
};
