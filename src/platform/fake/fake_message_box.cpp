#include "platform/fake/fake_message_box.h"

void MessageBoxFake::show(std::string_view text, std::string_view caption) {
  shown_.emplace_back(std::string(text), std::string(caption));
}
