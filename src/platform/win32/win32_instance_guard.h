#pragma once

#include <string>
#include <utility>

#include "platform/instance_guard.h"

// Holds a named mutex ("Veltrad" unless given another name). The system frees the name when the
// last handle closes, also when the holder dies, so a crashed copy never blocks the next start.
// A refused start asks the holder to show its window with a message registered under the name,
// posted to every top-level window, and lets it take the foreground.
class InstanceGuardWin32 final : public InstanceGuard {
 public:
  InstanceGuardWin32() : InstanceGuardWin32("Veltrad") {}
  explicit InstanceGuardWin32(std::string name) : name_(std::move(name)) {}
  InstanceGuardWin32(const InstanceGuardWin32&) = delete;
  InstanceGuardWin32& operator=(const InstanceGuardWin32&) = delete;
  ~InstanceGuardWin32() override { release(); }

  bool acquire() override;
  void release() override;

  // The message a refused start posts to ask for the window.
  unsigned showRequestMessage() const;

 private:
  std::string name_;       // UTF-8
  void* mutex_ = nullptr;  // the mutex HANDLE while held
};
