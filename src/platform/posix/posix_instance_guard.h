#pragma once

#include <string>
#include <utility>

#include "platform/instance_guard.h"

// Holds a Unix socket name in the abstract namespace ("Veltrad-<uid>" unless
// given another). The kernel frees the name when the holder closes it or
// dies, so a crashed copy never blocks the next start.
class InstanceGuardPosix final : public InstanceGuard {
 public:
  InstanceGuardPosix();
  explicit InstanceGuardPosix(std::string name) : name_(std::move(name)) {}
  InstanceGuardPosix(const InstanceGuardPosix&) = delete;
  InstanceGuardPosix& operator=(const InstanceGuardPosix&) = delete;
  ~InstanceGuardPosix() override { release(); }

  bool acquire() override;
  void release() override;

 private:
  std::string name_;
  int fd_ = -1;
};
