#pragma once

#include <string>
#include <utility>

#include "platform/instance_guard.h"

// Holds a listening Unix socket named in the abstract namespace ("Veltrad-<uid>" unless given
// another). The kernel frees the name when the holder closes it or dies, so a crashed copy never
// blocks the next start. A second start connects to the holder, which is its request to show the
// window. Both ends check the other's user: a name taken by another user blocks nobody, and only
// the same user's starts count as requests.
class InstanceGuardPosix final : public InstanceGuard {
 public:
  InstanceGuardPosix();
  explicit InstanceGuardPosix(std::string name) : name_(std::move(name)) {}
  InstanceGuardPosix(const InstanceGuardPosix&) = delete;
  InstanceGuardPosix& operator=(const InstanceGuardPosix&) = delete;
  ~InstanceGuardPosix() override { release(); }

  bool acquire() override;
  void release() override;

  // Readable when a later start may have asked to be shown; -1 while the guard is not held.
  int requestDescriptor() const { return fd_; }
  // Takes the waiting requests; true when one came from a start of the same user.
  bool takeShowRequests();

 private:
  // The holder of the name, reached when it is taken: false when it is a copy of ours (of this
  // user), which the connection has asked to show itself.
  bool askHolder(const void* address, unsigned addressLength);

  std::string name_;
  int fd_ = -1;
};
