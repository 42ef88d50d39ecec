#include "platform/posix/posix_serial.h"

#include <dirent.h>
#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

#include <cassert>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string>

#include "platform/posix/posix_report.h"

namespace {

// The device behind port `portNumber`, or an empty text when none exists. A
// comN link is the user's choice of port even while it points nowhere (its
// device unplugged): it is never passed over for /dev/ttyUSBn.
std::string findDevice(int portNumber) {
  const std::string number = std::to_string(portNumber);
  struct stat info {};
  if (const std::string link = "com" + number; ::lstat(link.c_str(), &info) == 0) {
    return link;
  }
  for (const std::string& candidate : {"/dev/ttyUSB" + number, "/dev/ttyACM" + number}) {
    if (::stat(candidate.c_str(), &info) == 0) {
      return candidate;
    }
  }
  return {};
}

// Another process that has the same terminal open, as far as this user may see; 0 when none.
long otherProcessHolding(int fd) {
  struct stat ours {};
  if (::fstat(fd, &ours) != 0) {
    return 0;
  }
  const long self = static_cast<long>(::getpid());
  DIR* processes = ::opendir("/proc");
  if (processes == nullptr) {
    return 0;
  }
  long holder = 0;
  while (const dirent* process = ::readdir(processes)) {
    char* end = nullptr;
    const long pid = std::strtol(process->d_name, &end, 10);
    if (*end != '\0' || pid <= 0 || pid == self) {
      continue;
    }
    const std::string folder = std::string("/proc/") + process->d_name + "/fd";
    DIR* descriptors = ::opendir(folder.c_str());
    if (descriptors == nullptr) {
      continue;  // another user's process, or ended meanwhile
    }
    while (const dirent* descriptor = ::readdir(descriptors)) {
      struct stat info {};
      if (descriptor->d_name[0] != '.' &&
          ::fstatat(::dirfd(descriptors), descriptor->d_name, &info, 0) == 0 &&
          S_ISCHR(info.st_mode) && info.st_rdev == ours.st_rdev) {
        holder = pid;
        break;
      }
    }
    ::closedir(descriptors);
    if (holder != 0) {
      break;
    }
  }
  ::closedir(processes);
  return holder;
}

// A pseudo-terminal has no modem lines; it refuses to change them.
bool isMissingModemLines(int error) {
  return error == ENOTTY || error == EINVAL;
}

}  // namespace

SerialPortPosix::~SerialPortPosix() {
  close();
}

bool SerialPortPosix::open(int portNumber) {
  assert(fd_ < 0);
  const std::string device = findDevice(portNumber);
  if (device.empty()) {
    const std::string number = std::to_string(portNumber);
    reportOpenFailure("serial port " + number + ": none of com" + number + ", /dev/ttyUSB" +
                      number + ", /dev/ttyACM" + number + " exists");
    return false;
  }
  // Anything but a character device (a file, a pipe) is refused before it is
  // opened: opening a pipe would wake a program writing to it.
  struct stat info {};
  if (::stat(device.c_str(), &info) != 0) {
    reportOpenFailure("cannot open " + device + ": " + std::strerror(errno));
    return false;
  }
  if (!S_ISCHR(info.st_mode)) {
    reportOpenFailure(device + " is not a serial device");
    return false;
  }
  // Non-blocking, so that opening never waits for a carrier; reads wait in poll.
  const int fd = ::open(device.c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) {
    reportOpenFailure("cannot open " + device + ": " + std::strerror(errno));
    return false;
  }
  // Character devices that are no terminal (/dev/zero, /dev/null) deliver no
  // frames, only endless bytes or none.
  if (::isatty(fd) == 0) {
    ::close(fd);
    reportOpenFailure(device + " is not a serial device");
    return false;
  }
  // The master side of a pseudo-terminal (/dev/ptmx) opens as a fresh terminal nobody writes to.
  if (unsigned ptyNumber = 0; ::ioctl(fd, TIOCGPTN, &ptyNumber) == 0) {
    ::close(fd);
    reportOpenFailure(device + " is a pseudo-terminal master, not a serial device");
    return false;
  }
  if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
    const int error = errno;
    ::close(fd);
    reportOpenFailure(error == EWOULDBLOCK ? device + " is in use by another program"
                                           : "cannot lock " + device + ": " + std::strerror(error));
    return false;
  }
  // One that opened it before us would take most of the bytes; it is named instead.
  if (const long reader = otherProcessHolding(fd); reader > 0) {
    ::close(fd);
    reportOpenFailure(device + " is open in another program (process " + std::to_string(reader) +
                      ")");
    return false;
  }
  // Keeps programs that do not lock the device from opening it too. Only now that the port is
  // ours: the mode outlives our descriptor until the device end closes, so a refused port that
  // kept it would stay closed to its holder's successor and to us.
  if (::ioctl(fd, TIOCEXCL) != 0) {
    reportPosixFailure("cannot make " + device + " exclusive", errno);
  }
  fd_ = fd;
  lastOpenFailure_.clear();
  return true;
}

void SerialPortPosix::close() {
  if (fd_ >= 0) {
    // The exclusive mode belongs to the terminal, not to our descriptor: a pseudo-terminal keeps
    // it after we close, for as long as its device end is open. Fails harmlessly on a lost line.
    ::ioctl(fd_, TIOCNXCL);
    ::close(fd_);  // also lets go of the lock
    fd_ = -1;
  }
}

void SerialPortPosix::reportOpenFailure(const std::string& failure) {
  if (failure != lastOpenFailure_) {
    lastOpenFailure_ = failure;
    reportPosix(failure);
  }
}

void SerialPortPosix::configureLine() {
  assert(fd_ >= 0);
  termios line{};
  if (::tcgetattr(fd_, &line) != 0) {
    reportPosixFailure("cannot read the serial line settings", errno);
    return;
  }
  // Raw bytes both ways: no echo, no line editing, no translation, no signals.
  line.c_iflag &= ~static_cast<tcflag_t>(IGNBRK | BRKINT | PARMRK | ISTRIP | INLCR | IGNCR | ICRNL |
                                         IXON | IXOFF | IXANY | INPCK);
  line.c_oflag &= ~static_cast<tcflag_t>(OPOST);
  line.c_lflag &= ~static_cast<tcflag_t>(ECHO | ECHONL | ICANON | ISIG | IEXTEN);
  // 8 data bits, no parity, one stop bit, no hardware flow control.
  line.c_cflag &= ~static_cast<tcflag_t>(CSIZE | PARENB | CSTOPB | CRTSCTS);
  line.c_cflag |= CS8 | CLOCAL | CREAD;
  line.c_cc[VMIN] = 1;
  line.c_cc[VTIME] = 0;
  ::cfsetispeed(&line, B115200);
  ::cfsetospeed(&line, B115200);
  if (::tcsetattr(fd_, TCSANOW, &line) != 0) {
    reportPosixFailure("cannot set the serial line to 115200 8N1", errno);
  }
  int lines = TIOCM_DTR | TIOCM_RTS;
  if (::ioctl(fd_, TIOCMBIC, &lines) != 0 && !isMissingModemLines(errno)) {
    reportPosixFailure("cannot clear DTR and RTS", errno);
  }
}

std::size_t SerialPortPosix::read(unsigned char* buffer, std::size_t capacity) {
  assert(fd_ >= 0 && capacity > 0);
  int error = 0;
  for (;;) {
    pollfd wait{fd_, POLLIN, 0};
    if (::poll(&wait, 1, -1) < 0) {
      if (errno == EINTR) {
        continue;
      }
      error = errno;
      break;
    }
    if ((wait.revents & POLLNVAL) != 0) {
      error = EBADF;
      break;
    }
    const ssize_t count = ::read(fd_, buffer, capacity);
    if (count > 0) {
      return static_cast<std::size_t>(count);
    }
    if (count == 0) {
      break;  // end of file: the device end closed the line
    }
    // A spurious wake-up waits again; a hang-up with nothing to read is final.
    const bool hungUp = (wait.revents & (POLLHUP | POLLERR)) != 0;
    if (errno == EINTR || (errno == EAGAIN && !hungUp)) {
      continue;
    }
    error = errno;
    break;
  }
  // The reader stops here, so this is reported once per lost line.
  if (error == 0) {
    reportPosix("serial port: the device end closed the line");
  } else {
    reportPosixFailure("serial port read failed", error);
  }
  return 0;
}
