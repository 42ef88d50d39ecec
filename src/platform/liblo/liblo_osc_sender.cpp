#include "platform/liblo/liblo_osc_sender.h"

#include <arpa/inet.h>
#include <lo/lo.h>
#include <netdb.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "common/report_line.h"

namespace {

// How often a host name is looked up again while the output runs.
constexpr std::chrono::seconds kLookupInterval{30};

void reportLiblo(std::string_view message) {
  reportLine("liblo", message);
}

bool isLoopback(const sockaddr_storage& address) {
  if (address.ss_family == AF_INET) {
    const auto& v4 = reinterpret_cast<const sockaddr_in&>(address);
    return (ntohl(v4.sin_addr.s_addr) >> 24) == 127;
  }
  if (address.ss_family == AF_INET6) {
    const auto& v6 = reinterpret_cast<const sockaddr_in6&>(address);
    return IN6_IS_ADDR_LOOPBACK(&v6.sin6_addr) != 0 ||
           (IN6_IS_ADDR_V4MAPPED(&v6.sin6_addr) != 0 && v6.sin6_addr.s6_addr[12] == 127);
  }
  return false;
}

// The first UDP address of `host`; `flags` AI_NUMERICHOST asks for no lookup at all.
int lookUp(const std::string& host, const std::string& port, int flags, sockaddr_storage& address,
           socklen_t& length) {
  addrinfo hints{};
  hints.ai_family = AF_UNSPEC;
  hints.ai_socktype = SOCK_DGRAM;
  hints.ai_flags = flags | AI_NUMERICSERV;
  addrinfo* found = nullptr;
  const int result = ::getaddrinfo(host.c_str(), port.c_str(), &hints, &found);
  if (result == 0) {
    std::memcpy(&address, found->ai_addr, found->ai_addrlen);
    length = found->ai_addrlen;
    ::freeaddrinfo(found);
  }
  return result;
}

}  // namespace

struct OscSenderLiblo::Destination {
  std::string host;
  std::string port;
  std::string where;  // "host:port", for the reports

  std::mutex mutex;
  std::condition_variable wake;
  sockaddr_storage address{};
  socklen_t length = 0;  // 0 until the address is known
  bool closed = false;

  // Runs on the lookup thread: each answer replaces the address; a failure keeps the last one.
  void lookUpNowAndThen() {
    bool failureReported = false;
    std::unique_lock lock(mutex);
    while (!closed) {
      lock.unlock();
      sockaddr_storage found{};
      socklen_t foundLength = 0;
      const int result = lookUp(host, port, 0, found, foundLength);
      lock.lock();
      if (closed) {
        break;
      }
      if (result == 0) {
        address = found;
        length = foundLength;
        failureReported = false;
      } else if (!failureReported) {
        reportLiblo("cannot look up " + where + ": " + ::gai_strerror(result));
        failureReported = true;
      }
      wake.wait_for(lock, kLookupInterval, [this] { return closed; });
    }
  }
};

OscSenderLiblo::OscSenderLiblo() = default;

OscSenderLiblo::~OscSenderLiblo() {
  close();
}

bool OscSenderLiblo::open(const std::string& host, std::uint16_t port) {
  close();
  auto destination = std::make_shared<Destination>();
  destination->host = host;
  destination->port = std::to_string(port);
  destination->where = host + ":" + destination->port;
  const int numeric =
      lookUp(host, destination->port, AI_NUMERICHOST, destination->address, destination->length);
  if (numeric != 0 && numeric != EAI_NONAME) {
    reportLiblo("cannot make an OSC destination of " + destination->where + ": " +
                ::gai_strerror(numeric));
    return false;
  }
  if (numeric == EAI_NONAME) {
    // Kept alive by the thread itself: a lookup that hangs outlasts close, and the process.
    std::thread([destination] { destination->lookUpNowAndThen(); }).detach();
  }
  destination_ = std::move(destination);
  sendFailureReported_ = false;
  return true;
}

void OscSenderLiblo::sendFloat(std::string_view address, float value) {
  if (!destination_) {
    return;
  }
  sockaddr_storage to{};
  socklen_t toLength = 0;
  {
    std::lock_guard lock(destination_->mutex);
    to = destination_->address;
    toLength = destination_->length;
  }
  if (toLength == 0) {
    return;  // not looked up yet
  }
  if (fd_ < 0 || socketFamily_ != to.ss_family) {
    if (fd_ >= 0) {
      ::close(fd_);
    }
    socketFamily_ = to.ss_family;
    fd_ = ::socket(to.ss_family, SOCK_DGRAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (fd_ < 0) {
      if (!sendFailureReported_) {
        reportLiblo(std::string("cannot create the OSC socket: ") + std::strerror(errno));
        sendFailureReported_ = true;
      }
      return;
    }
    if (isLoopback(to)) {
      // Bound before the first send, which would otherwise bind it to every interface.
      sockaddr_storage local{};
      local.ss_family = to.ss_family;
      if (to.ss_family == AF_INET) {
        reinterpret_cast<sockaddr_in&>(local).sin_addr.s_addr = htonl(INADDR_LOOPBACK);
      } else {
        reinterpret_cast<sockaddr_in6&>(local).sin6_addr = in6addr_loopback;
      }
      if (::bind(fd_, reinterpret_cast<const sockaddr*>(&local), toLength) != 0) {
        reportLiblo(std::string("cannot bind the OSC socket to the loopback address: ") +
                    std::strerror(errno));
      }
    }
  }
  lo_message message = lo_message_new();
  lo_message_add_float(message, value);
  const std::string path(address);
  std::size_t size = lo_message_length(message, path.c_str());
  std::vector<char> bytes(size);
  lo_message_serialise(message, path.c_str(), bytes.data(), &size);
  lo_message_free(message);
  const ssize_t sent = ::sendto(fd_, bytes.data(), size, MSG_DONTWAIT,
                                reinterpret_cast<const sockaddr*>(&to), toLength);
  if (sent < 0 && !sendFailureReported_) {
    reportLiblo("cannot send to " + destination_->where + ": " + std::strerror(errno));
    sendFailureReported_ = true;
  }
}

void OscSenderLiblo::close() {
  if (destination_) {
    {
      std::lock_guard lock(destination_->mutex);
      destination_->closed = true;
    }
    destination_->wake.notify_all();
    destination_.reset();
  }
  if (fd_ >= 0) {
    ::close(fd_);
    fd_ = -1;
  }
}
