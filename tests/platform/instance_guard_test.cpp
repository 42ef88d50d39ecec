// The single-instance guard across real processes.

#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstddef>
#include <cstring>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "platform/posix/posix_instance_guard.h"

namespace {

// A name of this test process's own, so that a running program or another
// test run is not disturbed.
std::string guardName() {
  return "Veltrad-test-" + std::to_string(::getpid());
}

// Waits up to `limitMs` for a request to reach `guard`'s holder and takes it; false when none came.
bool requestArrives(InstanceGuardPosix& guard, int limitMs) {
  pollfd request{guard.requestDescriptor(), POLLIN, 0};
  return ::poll(&request, 1, limitMs) == 1 && guard.takeShowRequests();
}

sockaddr_un abstractAddress(const std::string& name, socklen_t& length) {
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  std::memcpy(address.sun_path + 1, name.data(), name.size());
  length = static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + 1 + name.size());
  return address;
}

TEST(InstanceGuardPosix, RefusesASecondHolderAndFreesTheNameWhenTheHolderDies) {
  const std::string name = guardName();
  int ready[2];
  ASSERT_EQ(::pipe(ready), 0);
  const pid_t holder = ::fork();
  ASSERT_GE(holder, 0);
  if (holder == 0) {
    InstanceGuardPosix guard(name);
    const char acquired = guard.acquire() ? 'y' : 'n';
    (void)!::write(ready[1], &acquired, 1);
    for (;;) {
      ::pause();
    }
  }
  char acquired = 0;
  ASSERT_EQ(::read(ready[0], &acquired, 1), 1);
  EXPECT_EQ(acquired, 'y');

  InstanceGuardPosix second(name);
  EXPECT_FALSE(second.acquire());

  // Killed without any chance to clean up, as in a crash.
  ::kill(holder, SIGKILL);
  ASSERT_EQ(::waitpid(holder, nullptr, 0), holder);
  EXPECT_TRUE(second.acquire());
  ::close(ready[0]);
  ::close(ready[1]);
}

TEST(InstanceGuardPosix, ReleaseLetsTheNextCopyIn) {
  InstanceGuardPosix first(guardName());
  InstanceGuardPosix second(guardName());
  ASSERT_TRUE(first.acquire());
  EXPECT_FALSE(second.acquire());
  first.release();
  EXPECT_TRUE(second.acquire());
  EXPECT_FALSE(first.acquire());
}

TEST(InstanceGuardPosix, ARefusedStartAsksTheHolderToShowItself) {
  InstanceGuardPosix first(guardName());
  ASSERT_TRUE(first.acquire());
  ASSERT_GE(first.requestDescriptor(), 0);
  EXPECT_FALSE(first.takeShowRequests()) << "nobody asked yet";
  InstanceGuardPosix second(guardName());
  EXPECT_FALSE(second.acquire());
  EXPECT_FALSE(second.acquire());
  EXPECT_TRUE(requestArrives(first, 2000));
  EXPECT_FALSE(first.takeShowRequests()) << "two starts at once are one request";
  // A start right after a request waits out the pause, and is not lost.
  EXPECT_FALSE(second.acquire());
  EXPECT_TRUE(requestArrives(first, 2000));
  EXPECT_FALSE(first.takeShowRequests()) << "each request is taken once";
}

// Anyone can connect to the name as fast as they like: the holder's loop is woken at most a few
// times a second, and the start that follows the flood is still heard.
TEST(InstanceGuardPosix, AFloodOfConnectionsWakesTheHolderOnlyAFewTimesASecond) {
  const std::string name = guardName();
  InstanceGuardPosix holder(name);
  ASSERT_TRUE(holder.acquire());
  socklen_t length = 0;
  const sockaddr_un address = abstractAddress(name, length);
  std::atomic<bool> flooding{true};
  std::thread flood([&] {
    for (int connection = 0; connection < 3000; ++connection) {
      const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
      (void)::connect(fd, reinterpret_cast<const sockaddr*>(&address), length);
      ::close(fd);
    }
    flooding = false;
  });
  const auto start = std::chrono::steady_clock::now();
  int wakes = 0;
  while (flooding) {
    if (requestArrives(holder, 20)) {
      ++wakes;
    }
  }
  flood.join();
  // On a loaded machine the guard's thread may take the last connections after the flood ended:
  // its wakes count until the holder stays quiet for half a second.
  while (requestArrives(holder, 500)) {
    ++wakes;
  }
  const auto floodMs = std::chrono::duration_cast<std::chrono::milliseconds>(
                           std::chrono::steady_clock::now() - start)
                           .count();
  EXPECT_GE(wakes, 1);
  EXPECT_LE(wakes, floodMs / 250 + 2) << "in " << floodMs << " ms";
  InstanceGuardPosix later(name);
  EXPECT_FALSE(later.acquire());
  EXPECT_TRUE(requestArrives(holder, 2000)) << "a start after the flood is heard";
}

// A squatter on our name that never takes a request: a queue of one, filled. Nothing shows it
// is a copy of ours, so the start goes ahead and says so, after waiting only briefly for room.
TEST(InstanceGuardPosix, AHolderWhoseQueueStaysFullDoesNotStopTheStart) {
  const std::string name = guardName();
  socklen_t length = 0;
  const sockaddr_un address = abstractAddress(name, length);
  const int squatter = ::socket(AF_UNIX, SOCK_STREAM, 0);
  ASSERT_EQ(::bind(squatter, reinterpret_cast<const sockaddr*>(&address), length), 0);
  ASSERT_EQ(::listen(squatter, 0), 0);
  std::vector<int> queued;
  for (;;) {
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK, 0);
    queued.push_back(fd);
    if (::connect(fd, reinterpret_cast<const sockaddr*>(&address), length) != 0) {
      ASSERT_EQ(errno, EAGAIN);
      break;
    }
  }
  InstanceGuardPosix ours(name);
  ::testing::internal::CaptureStderr();
  EXPECT_TRUE(ours.acquire());
  const std::string told = ::testing::internal::GetCapturedStderr();
  EXPECT_NE(told.find("does not answer; starting without the guard"), std::string::npos) << told;
  for (const int fd : queued) {
    ::close(fd);
  }
  ::close(squatter);
}

// Runs `action` in a child process as user `nobody`; its exit code, or -1 when it could not
// become that user.
int asNobody(const std::function<int()>& action) {
  const pid_t child = ::fork();
  if (child == 0) {
    constexpr uid_t kNobody = 65534;
    if (::setgid(kNobody) != 0 || ::setuid(kNobody) != 0) {
      ::_exit(255);
    }
    ::_exit(action());
  }
  int status = 0;
  ::waitpid(child, &status, 0);
  return WIFEXITED(status) && WEXITSTATUS(status) != 255 ? WEXITSTATUS(status) : -1;
}

TEST(InstanceGuardPosix, AnotherUserCanNeitherBlockTheStartNorAskForTheWindow) {
  if (::getuid() != 0) {
    GTEST_SKIP() << "needs root to act as another user";
  }
  const std::string name = guardName();
  int ready[2];
  int done[2];
  ASSERT_EQ(::pipe(ready), 0);
  ASSERT_EQ(::pipe(done), 0);
  // Another user takes our name first and holds it.
  const pid_t squatter = ::fork();
  ASSERT_GE(squatter, 0);
  if (squatter == 0) {
    const int code = asNobody([&] {
      InstanceGuardPosix guard(name);
      const char acquired = guard.acquire() ? 'y' : 'n';
      (void)!::write(ready[1], &acquired, 1);
      char finish = 0;
      (void)!::read(done[0], &finish, 1);
      return 0;
    });
    ::_exit(code == 0 ? 0 : 1);
  }
  char acquired = 0;
  ASSERT_EQ(::read(ready[0], &acquired, 1), 1);
  ASSERT_EQ(acquired, 'y');
  InstanceGuardPosix ours(name);
  EXPECT_TRUE(ours.acquire()) << "a name held by another user must not stop our start";
  (void)!::write(done[1], "x", 1);
  ASSERT_EQ(::waitpid(squatter, nullptr, 0), squatter);

  // Ours holds the name now: another user's start is no request of ours.
  InstanceGuardPosix holder(name + "-held");
  ASSERT_TRUE(holder.acquire());
  const int code = asNobody([&] {
    InstanceGuardPosix other(name + "-held");
    return other.acquire() ? 0 : 1;
  });
  ASSERT_NE(code, -1);
  EXPECT_EQ(code, 0) << "another user's copy is not refused by ours";
  EXPECT_FALSE(requestArrives(holder, 500));
  for (const int fd : {ready[0], ready[1], done[0], done[1]}) {
    ::close(fd);
  }
}

}  // namespace
