// veltrad-listen run as a real process against real UDP sockets.

#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "locomotion/walk_state.h"
#include "output/telemetry_sender.h"
#include "platform/posix/posix_datagram.h"

namespace {

// veltrad-listen started with `arguments`, its output and errors on pipes.
class Listener {
 public:
  // Forks. The child points its standard output and error at the pipes' write ends and execs the
  // listener with its path as the first argument, exiting with 127 if the exec fails. The parent
  // closes the write ends so that a read sees end of stream once the child exits.
  explicit Listener(std::vector<std::string> arguments) {
    int out[2];
    int err[2];
    EXPECT_EQ(::pipe(out), 0);
    EXPECT_EQ(::pipe(err), 0);
    pid_ = ::fork();
    if (pid_ == 0) {
      ::dup2(out[1], STDOUT_FILENO);
      ::dup2(err[1], STDERR_FILENO);
      arguments.insert(arguments.begin(), VELTRAD_LISTEN_PATH);
      std::vector<char*> argv;
      for (auto& argument : arguments) {
        // The by-value copy of arguments outlives execv, so these pointers stay valid in the
        // child.
        argv.push_back(argument.data());
      }
      argv.push_back(nullptr);
      ::execv(argv[0], argv.data());
      ::_exit(127);
    }
    ::close(out[1]);
    ::close(err[1]);
    out_ = out[0];
    err_ = err[0];
  }

  // Kills and reaps a child that exitCode has not already waited for.
  ~Listener() {
    if (pid_ > 0) {
      ::kill(pid_, SIGKILL);
      ::waitpid(pid_, nullptr, 0);
    }
    ::close(out_);
    ::close(err_);
  }

  // The next line of standard output or error, without its LF; empty at the
  // end of the stream or after a generous deadline.
  std::string outputLine() { return lineFrom(out_); }
  std::string errorLine() { return lineFrom(err_); }

  // Blocks until the child ends and clears pid_, so the destructor sends no signal. A child ended
  // by a signal yields -1.
  int exitCode() {
    int status = 0;
    EXPECT_EQ(::waitpid(pid_, &status, 0), pid_);
    pid_ = -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }

 private:
  // Reads one byte per poll so that nothing past the line feed is taken from the pipe. Each byte
  // gets up to 10 s. End of stream, a read error or the timeout returns whatever was gathered so
  // far.
  static std::string lineFrom(int fd) {
    std::string line;
    for (;;) {
      pollfd wait{fd, POLLIN, 0};
      char c = 0;
      if (::poll(&wait, 1, 10000) != 1 || ::read(fd, &c, 1) != 1 || c == '\n') {
        return line;
      }
      line += c;
    }
  }

  pid_t pid_ = -1;
  int out_ = -1;
  int err_ = -1;
};

// Binding port 0 lets the system pick a free port, whose number is then handed to the listener.
std::uint16_t freePort() {
  DatagramReceiverPosix probe;
  EXPECT_EQ(probe.bind(0), DatagramReceiver::BindResult::kBound);
  return probe.boundPort();
}

TEST(VeltradListen, PrintsEachRecordWithItsFieldsNamed) {
  const std::uint16_t port = freePort();
  Listener listener({"--port", std::to_string(port)});
  // Waiting for the listening line makes sure the socket is bound before the datagram is sent.
  ASSERT_NE(listener.errorLine().find("listening on 127.0.0.1:" + std::to_string(port)),
            std::string::npos);

  WalkState state;
  state.load.fill(0.0f);
  state.loadMax.fill(200.0f);
  // A load of 50 against a maximum of 200 is printed as load2=0.250000.
  state.load[2] = 50.0f;
  state.headingAngle = -30.5f;
  state.thresholdL = -120.0f;
  state.walkSpeedLR = 0.08f;
  DatagramSenderPosix socket(port);
  TelemetrySender sender(socket);
  sender.open();
  sender.send(state);

  EXPECT_EQ(listener.outputLine(),
            "load0=0.000000 load1=0.000000 load2=0.250000 load3=0.000000 load4=0.000000 "
            "load5=0.000000 load6=0.000000 load7=0.000000 walkFThreshold=0.000000 "
            "headingX=0.000000 headingY=0.000000 headingAngle=-30.500000 thresholdFL=0.000000 "
            "thresholdFR=0.000000 thresholdL=-120.000000 thresholdR=0.000000 "
            "walkSpeedFB=0.000000 walkSpeedLR=0.080000");
}

TEST(VeltradListen, PrintsTheRawTextWithRaw) {
  const std::uint16_t port = freePort();
  Listener listener({"--raw", "--port", std::to_string(port)});
  ASSERT_NE(listener.errorLine().find("listening"), std::string::npos);
  DatagramSenderPosix socket(port);
  socket.open();
  // The 13 bytes include a NUL and junk after the line feed. The first output line must hold only
  // the text before the LF.
  socket.send(std::string_view("1.0,2.0\n\0junk", 13));

  EXPECT_EQ(listener.outputLine(), "1.0,2.0");
}

TEST(VeltradListen, ReportsATakenPortAndExitsWithOne) {
  DatagramReceiverPosix holder;
  // The holder keeps the port bound for the whole test, so the listener's bind must fail.
  ASSERT_EQ(holder.bind(0), DatagramReceiver::BindResult::kBound);
  Listener listener({"--port", std::to_string(holder.boundPort())});

  EXPECT_NE(listener.errorLine().find("already taken"), std::string::npos);
  EXPECT_EQ(listener.exitCode(), 1);
}

TEST(VeltradListen, RejectsBadArgumentsWithUsageAndExitCodeTwo) {
  for (const auto& arguments : std::vector<std::vector<std::string>>{
           {"--port"}, {"--port", "0"}, {"--port", "70000"}, {"--port", "12a"}, {"--verbose"}}) {
    Listener listener(arguments);
    // The first error line is skipped; the usage text is expected on the second.
    listener.errorLine();
    EXPECT_NE(listener.errorLine().find("usage: veltrad-listen"), std::string::npos)
        << arguments.back();
    EXPECT_EQ(listener.exitCode(), 2) << arguments.back();
  }
}

}  // namespace
