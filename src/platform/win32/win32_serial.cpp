#include "platform/win32/win32_serial.h"

#include <windows.h>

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

}  // namespace

SerialPortWin32::~SerialPortWin32() {
  close();
}

bool SerialPortWin32::open(int portNumber) {
  if (handle_ != nullptr) {
    return true;
  }
  const std::wstring name = L"\\\\.\\COM" + std::to_wstring(portNumber);
  HANDLE handle = CreateFileW(name.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING,
                              FILE_FLAG_OVERLAPPED, nullptr);
  if (handle == INVALID_HANDLE_VALUE) {
    return false;
  }
  handle_ = handle;
  return true;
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
  thread_local const ReadEvent event;
  for (;;) {
    OVERLAPPED read{};
    read.hEvent = event.get();
    DWORD count = 0;
    BOOL done = ReadFile(handle_, buffer, capacity > 0 ? 1 : 0, &count, &read);
    DWORD error = done ? ERROR_SUCCESS : GetLastError();
    if (!done && error == ERROR_IO_PENDING) {
      done = GetOverlappedResult(handle_, &read, &count, TRUE);
      error = done ? ERROR_SUCCESS : GetLastError();
    }
    ResetEvent(event.get());
    if (!done) {
      // A removed adapter fails its reads (access denied, device removed, bad command,
      // operation aborted, general failure, invalid handle, depending on the driver); no
      // failure of a read lets a later one succeed. The reader stops, so this is reported
      // once per lost line.
      reportWin32Failure("serial port read failed", error);
      return 0;
    }
    if (count == 1) {
      return 1;
    }
    // The driver's time-outs ended the read before a byte came: the line is idle, not gone.
  }
}
