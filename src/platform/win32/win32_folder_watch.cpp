#include "platform/win32/win32_folder_watch.h"

#include <windows.h>

#include <algorithm>

#include "platform/wake_signal.h"
#include "platform/win32/win32_text.h"

namespace {

constexpr DWORD kChanges =
    FILE_NOTIFY_CHANGE_FILE_NAME | FILE_NOTIFY_CHANGE_SIZE | FILE_NOTIFY_CHANGE_LAST_WRITE;

}  // namespace

FolderWatchWin32::FolderWatchWin32(WakeSignal& wake)
    : wake_(wake),
      stop_(::CreateEventW(nullptr, TRUE, FALSE, nullptr)),
      renewed_(::CreateEventW(nullptr, FALSE, FALSE, nullptr)) {
  if (stop_ == nullptr || renewed_ == nullptr) {
    reportWin32Failure("cannot watch the settings folder", ::GetLastError());
    return;
  }
  thread_ = std::thread([this] { waitForChanges(); });
}

FolderWatchWin32::~FolderWatchWin32() {
  if (thread_.joinable()) {
    ::SetEvent(stop_);
    thread_.join();
  }
  for (void* notification : notifications_) {
    ::FindCloseChangeNotification(notification);
  }
  for (void* event : {stop_, renewed_}) {
    if (event != nullptr) {
      ::CloseHandle(event);
    }
  }
}

void FolderWatchWin32::watch(const std::vector<std::string>& folders) {
  if (!thread_.joinable()) {
    return;
  }
  {
    const std::lock_guard<std::mutex> lock(mutex_);
    for (const std::string& folder : folders) {
      if (std::find(names_.begin(), names_.end(), folder) != names_.end()) {
        continue;
      }
      HANDLE notification =
          ::FindFirstChangeNotificationW(widenUtf8(folder).c_str(), FALSE, kChanges);
      if (notification == INVALID_HANDLE_VALUE) {
        continue;  // not there yet
      }
      names_.push_back(folder);
      notifications_.push_back(notification);
    }
  }
  ::SetEvent(renewed_);
}

void FolderWatchWin32::waitForChanges() {
  for (;;) {
    std::vector<HANDLE> waits = {stop_, renewed_};
    {
      const std::lock_guard<std::mutex> lock(mutex_);
      waits.insert(waits.end(), notifications_.begin(), notifications_.end());
    }
    const DWORD which =
        ::WaitForMultipleObjects(static_cast<DWORD>(waits.size()), waits.data(), FALSE, INFINITE);
    if (which == WAIT_OBJECT_0 || which == WAIT_FAILED) {
      return;
    }
    const DWORD index = which - WAIT_OBJECT_0;
    if (index >= 2 && index < waits.size()) {
      ::FindNextChangeNotification(waits[index]);
      changed_.store(true, std::memory_order_relaxed);
      wake_.raise();
    }
  }
}
