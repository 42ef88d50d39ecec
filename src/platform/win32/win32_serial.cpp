#include "platform/win32/win32_serial.h"

#include <windows.h>

#include <algorithm>
#include <string>

#include "platform/win32/win32_text.h"

namespace {

// The event a thread's overlapped reads complete on: manual reset, made on the thread's first
// read, closed when the thread ends.
class ReadEvent {
 public:
  ReadEvent() : event_(CreateEventW(nullptr, TRUE, FALSE, nullptr)) {}
  ReadEvent(const ReadEvent&) = delete;
  ReadEvent& operator=(const ReadEvent&) = delete;
  ~ReadEvent() {
    if (event_ != nullptr) {
      CloseHandle(event_);
    }
  }
  HANDLE get() const { return event_; }

 private:
  HANDLE event_;
};

// Why CreateFile refused COM port `name`, as the user can act on it. The serial driver grants a
// port to one handle at a time and answers any other open with "access denied"; Wine's server
// says "sharing violation" for the same. Denial by the port's security is rare enough to be
// named beside it, not instead of it.
std::string openFailureText(const std::string& name, DWORD error) {
  switch (error) {
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND:
      return name + ": no such port";
    case ERROR_SHARING_VIOLATION:
      return name + " is in use by another program";
    case ERROR_ACCESS_DENIED:
      return name + " is in use by another program, or access is denied";
    default:
      return name + " cannot be opened";
  }
}

// Starts an overlapped read of up to `size` bytes into `buffer` and waits for it on `event`.
// Returns ERROR_SUCCESS with the bytes read in `count`, or the read's failure.
DWORD readAndWait(HANDLE handle, HANDLE event, unsigned char* buffer, DWORD size, DWORD& count) {
  OVERLAPPED read{};
  read.hEvent = event;
  BOOL done = ReadFile(handle, buffer, size, &count, &read);
  DWORD error = done ? ERROR_SUCCESS : GetLastError();
  if (!done && error == ERROR_IO_PENDING) {
    done = GetOverlappedResult(handle, &read, &count, TRUE);
    error = done ? ERROR_SUCCESS : GetLastError();
  }
  ResetEvent(event);
  return error;
}

}  // namespace

SerialPortWin32::~SerialPortWin32() {
  close();
}

bool SerialPortWin32::open(int portNumber) {
  if (handle_ != nullptr) {
    return true;
  }
  const std::string name = "COM" + std::to_string(portNumber);
  HANDLE handle = CreateFileW(widenUtf8("\\\\.\\" + name).c_str(), GENERIC_READ | GENERIC_WRITE, 0,
                              nullptr, OPEN_EXISTING, FILE_FLAG_OVERLAPPED, nullptr);
  if (handle == INVALID_HANDLE_VALUE) {
    const DWORD error = GetLastError();
    openFailed(openFailureText(name, error), error);
    return false;
  }
  handle_ = handle;
  lineGone_ = false;
  openFailure_.clear();
  return true;
}

void SerialPortWin32::openFailed(const std::string& failure, unsigned long error) {
  if (failure != openFailure_) {
    openFailure_ = failure;
    reportWin32Failure(failure, error);
  }
}

void SerialPortWin32::close() {
  if (handle_ != nullptr) {
    CloseHandle(handle_);
    handle_ = nullptr;
  }
}

void SerialPortWin32::configureLine() {
  // No flow control of any kind, DTR and RTS off. Binary mode and distinct XON/XOFF characters
  // are what the driver accepts; with either missing it refuses the whole record and the line
  // keeps its old rate. The record is not read from the port first.
  DCB line{};
  line.DCBlength = sizeof line;
  line.BaudRate = CBR_115200;
  line.fBinary = TRUE;
  line.fDtrControl = DTR_CONTROL_DISABLE;
  line.fRtsControl = RTS_CONTROL_DISABLE;
  line.ByteSize = 8;
  line.Parity = NOPARITY;
  line.StopBits = ONESTOPBIT;
  line.XonChar = 0x11;   // DC1
  line.XoffChar = 0x13;  // DC3
  if (!SetCommState(handle_, &line)) {
    reportWin32Failure("cannot set the serial line to 115200 8N1", GetLastError());
  }
}

std::size_t SerialPortWin32::read(unsigned char* buffer, std::size_t capacity) {
  if (lineGone_) {
    return 0;
  }
  thread_local const ReadEvent event;
  DWORD count = 0;
  do {
    const DWORD error = readAndWait(handle_, event.get(), buffer, capacity > 0 ? 1 : 0, count);
    if (error != ERROR_SUCCESS) {
      lostLine(error);
      return 0;
    }
    // A read that ends without a byte was ended by the driver's time-outs: the line is idle,
    // not gone.
  } while (count == 0);

  // What else the driver holds comes in one more read: asking for no more than it holds, the
  // read completes at once whatever the time-outs. A driver that does not tell leaves the one
  // byte, and the next read goes on.
  DWORD lineErrors = 0;
  COMSTAT held{};
  if (capacity > 1 && ClearCommError(handle_, &lineErrors, &held) && held.cbInQue > 0) {
    const auto wanted = static_cast<DWORD>(std::min<std::size_t>(held.cbInQue, capacity - 1));
    DWORD more = 0;
    const DWORD error = readAndWait(handle_, event.get(), buffer + 1, wanted, more);
    if (error != ERROR_SUCCESS) {
      // The byte already read still belongs to the line's last frame.
      lostLine(error);
      return count;
    }
    count += more;
  }
  return count;
}

void SerialPortWin32::lostLine(unsigned long error) {
  // A removed adapter fails its reads (access denied, device removed, bad command, operation
  // aborted, general failure, invalid handle, depending on the driver); no failure of a read
  // lets a later one succeed. Reported once per lost line.
  reportWin32Failure("serial port read failed", error);
  lineGone_ = true;
}
