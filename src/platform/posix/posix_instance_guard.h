#pragma once

#include <string>
#include <thread>
#include <utility>

#include "platform/instance_guard.h"

// Holds a listening Unix socket named in the abstract namespace ("Veltrad-<uid>" unless given
// another). The kernel frees the name when the holder closes it or dies, so a crashed copy never
// blocks the next start. A second start connects to the holder, which is its request to show the
// window. Both ends check the other's user: a name taken by another user blocks nobody, and only
// the same user's starts count as requests.
//
// Anyone on the machine can connect, as often as they like: a thread of the guard's own takes
// each connection and checks it, and passes the requests on to the main loop at most four times
// a second, so a flood of connections never wakes the loop more often than that. A request that
// comes during the pause is held until the pause is over, never lost.
class InstanceGuardPosix final : public InstanceGuard {
 public:
  InstanceGuardPosix();
  explicit InstanceGuardPosix(std::string name) : name_(std::move(name)) {}
  InstanceGuardPosix(const InstanceGuardPosix&) = delete;
  InstanceGuardPosix& operator=(const InstanceGuardPosix&) = delete;
  ~InstanceGuardPosix() override { release(); }

  bool acquire() override;
  void release() override;

  // Readable when a later start of our user has asked to be shown; -1 while the guard is not
  // held.
  int requestDescriptor() const { return requestsReadEnd_; }
  // Takes the requests passed on so far; true when there was one.
  bool takeShowRequests();

 private:
  // The holder of the name, reached when it is taken: false when it is a copy of ours (of this
  // user), which the connection has asked to show itself.
  bool askHolder(const void* address, unsigned addressLength);
  // Starts the thread that takes the connections of listening_; false when it cannot.
  bool startTakingConnections();
  // The thread's work, until stop_ is raised.
  void takeConnections();
  // Accepts every waiting connection; true when one came from our user.
  bool acceptWaiting();

  std::string name_;
  int listening_ = -1;
  int requestsReadEnd_ = -1;
  int requestsWriteEnd_ = -1;
  int stop_ = -1;  // an eventfd that ends the thread
  std::thread taker_;
};
