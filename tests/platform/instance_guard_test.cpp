// The single-instance guard across real processes.

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>

#include "platform/posix/posix_instance_guard.h"

namespace {

// A name of this test process's own, so that a running program or another
// test run is not disturbed.
std::string guardName() {
  return "Veltrad-test-" + std::to_string(::getpid());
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

}  // namespace
