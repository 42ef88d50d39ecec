#include "platform/win32/win32_guardian.h"

#include <windows.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <new>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "platform/let_go.h"
#include "platform/win32/win32_input_injector.h"
#include "platform/win32/win32_osc_sender.h"
#include "platform/win32/win32_text.h"

namespace {

// The longest record the page holds, in bytes; a longer one is cut, and its keys come first.
constexpr std::size_t kRecordCapacity = 4000;

}  // namespace

// The page the program and its guardian share: the heartbeat, and the held-outputs record as
// text under a sequence number that is odd while the program writes it. The guardian copies the
// record only between two equal even numbers, so a program killed while it writes leaves the
// guardian the record before.
struct GuardianPageWin32 {
  GuardianHeartbeat heartbeat;
  std::atomic<std::uint32_t> sequence{0};
  std::atomic<std::uint32_t> size{0};
  std::array<std::atomic<char>, kRecordCapacity> record{};
};

namespace {

// How many passes go by between two looks of the program whether its guardian still runs.
constexpr unsigned kPassesBetweenLooks = 128;
// A guardian that ended sooner than this after its start is not started again, in milliseconds:
// it cannot run here, and starting it over and over would only load the machine.
constexpr std::int64_t kShortestGuardianLifeMs = 1000;
// The switch that runs the executable as the guardian, followed by the two handles' values.
constexpr std::string_view kGuardianSwitch = "--run-as-guardian";

std::int64_t nowMs() {
  return std::chrono::duration_cast<std::chrono::milliseconds>(
             std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

// The record as it stands, when the program is not in the middle of writing it.
bool readRecord(const GuardianPageWin32& page, std::uint32_t& sequenceRead, std::string& record) {
  const std::uint32_t before = page.sequence.load(std::memory_order_acquire);
  if (before == sequenceRead || before % 2 != 0) {
    return false;
  }
  const std::size_t size =
      std::min<std::size_t>(page.size.load(std::memory_order_relaxed), kRecordCapacity);
  std::string copy(size, '\0');
  for (std::size_t at = 0; at < size; ++at) {
    copy[at] = page.record[at].load(std::memory_order_relaxed);
  }
  std::atomic_thread_fence(std::memory_order_acquire);
  if (page.sequence.load(std::memory_order_relaxed) != before) {
    return false;
  }
  sequenceRead = before;
  record = std::move(copy);
  return true;
}

// HACK(Wine 8): a key sent by its scan code alone is given its virtual key by the layout of the
// thread in focus, which after a SIGKILL of the program's Wine process is still the ended
// program's: the key would never come up. The guardian names the virtual key itself, by its own
// layout, and sends the scan code with it.
class ReleaseByVirtualKey final : public InputInjector {
 public:
  explicit ReleaseByVirtualKey(InputInjector& inner) : inner_(inner) {}

  std::uint16_t scanCodeOf(std::uint16_t virtualKey) override {
    return inner_.scanCodeOf(virtualKey);
  }
  std::optional<KeyRepeat> keyRepeat() override { return inner_.keyRepeat(); }
  void sendKey(const KeyInput& input) override {
    KeyInput named = input;
    if ((input.flags & kKeyEventScanCode) != 0) {
      named.virtualKey =
          static_cast<std::uint16_t>(MapVirtualKeyW(input.scanCode, MAPVK_VSC_TO_VK_EX));
      named.flags &= ~kKeyEventScanCode;
    }
    inner_.sendKey(named);
  }
  void sendMouse(const MouseInput& input) override { inner_.sendMouse(input); }
  void flush() override { inner_.flush(); }

 private:
  InputInjector& inner_;
};

// The guardian's whole life: it reads what is held until the program's process has ended, then
// lets go; it lets go meanwhile whenever the program's passes stop for a while.
[[noreturn]] void guard(HANDLE program, GuardianPageWin32* page) {
  // Ahead of the programs that load the machine, so the release is not held up by them.
  SetPriorityClass(GetCurrentProcess(), ABOVE_NORMAL_PRIORITY_CLASS);
  InputInjectorWin32 system;
  ReleaseByVirtualKey input(system);
  OscSenderWin32 osc;
  GuardianWatch watch(page != nullptr ? &page->heartbeat : nullptr, osc,
                      [&](const HeldOutputs& held) { letGoOf(held, input, osc); });
  std::uint32_t sequenceRead = 0;
  std::string record;
  for (;;) {
    const DWORD waited = WaitForSingleObject(program, GuardianWatch::kLookIntervalMs);
    if (page != nullptr && readRecord(*page, sequenceRead, record)) {
      watch.take(HeldOutputs::fromText(record));
    }
    if (waited != WAIT_TIMEOUT) {
      break;
    }
    watch.look();
  }
  watch.programEnded();
  ExitProcess(0);
}

HANDLE handleFrom(const char* text) {
  return reinterpret_cast<HANDLE>(static_cast<std::uintptr_t>(std::strtoull(text, nullptr, 10)));
}

std::wstring textOf(HANDLE handle) {
  return std::to_wstring(reinterpret_cast<std::uintptr_t>(handle));
}

}  // namespace

void GuardianWin32::runIfAsked(int argc, char** argv) {
  if (argc != 4 || argv[1] != kGuardianSwitch) {
    return;
  }
  HANDLE mapping = handleFrom(argv[3]);
  void* shared = MapViewOfFile(mapping, FILE_MAP_ALL_ACCESS, 0, 0, sizeof(GuardianPageWin32));
  CloseHandle(mapping);
  guard(handleFrom(argv[2]), static_cast<GuardianPageWin32*>(shared));
}

GuardianWin32::GuardianWin32() {
  // Both handed to each guardian by inheritance.
  SECURITY_ATTRIBUTES inheritable{sizeof inheritable, nullptr, TRUE};
  mapping_ = CreateFileMappingW(INVALID_HANDLE_VALUE, &inheritable, PAGE_READWRITE, 0,
                                sizeof(GuardianPageWin32), nullptr);
  void* shared = mapping_ != nullptr
                     ? MapViewOfFile(mapping_, FILE_MAP_ALL_ACCESS, 0, 0, sizeof(GuardianPageWin32))
                     : nullptr;
  if (shared == nullptr || !DuplicateHandle(GetCurrentProcess(), GetCurrentProcess(),
                                            GetCurrentProcess(), &program_, SYNCHRONIZE, TRUE, 0)) {
    reportWin32Failure("cannot share a page with the guardian; no guardian", GetLastError());
    return;
  }
  page_ = new (shared) GuardianPageWin32;
  start();
}

GuardianWin32::~GuardianWin32() {
  if (guardian_ != nullptr) {
    CloseHandle(guardian_);
  }
}

bool GuardianWin32::start() {
  std::wstring path(MAX_PATH, L'\0');
  DWORD length = 0;
  while ((length = GetModuleFileNameW(nullptr, path.data(), static_cast<DWORD>(path.size()))) ==
         path.size()) {
    path.resize(path.size() * 2);
  }
  path.resize(length);
  std::wstring commandLine = L"\"" + path + L"\" " + widenUtf8(kGuardianSwitch) + L" " +
                             textOf(program_) + L" " + textOf(mapping_);
  // The program's stderr, so that what the guardian says reaches where the program's reports go.
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  startup.dwFlags = STARTF_USESTDHANDLES;
  startup.hStdOutput = GetStdHandle(STD_OUTPUT_HANDLE);
  startup.hStdError = GetStdHandle(STD_ERROR_HANDLE);
  PROCESS_INFORMATION started{};
  if (!CreateProcessW(path.c_str(), commandLine.data(), nullptr, nullptr, TRUE, 0, nullptr, nullptr,
                      &startup, &started)) {
    reportWin32Failure("cannot start the guardian", GetLastError());
    return false;
  }
  CloseHandle(started.hThread);
  guardian_ = started.hProcess;
  startedMs_ = nowMs();
  return true;
}

void GuardianWin32::tell(const HeldOutputs& held) {
  if (page_ == nullptr) {
    return;
  }
  const std::string text = held.text();
  const std::size_t size = std::min(text.size(), kRecordCapacity);
  const std::uint32_t sequence = page_->sequence.load(std::memory_order_relaxed);
  page_->sequence.store(sequence + 1, std::memory_order_relaxed);
  std::atomic_thread_fence(std::memory_order_release);
  for (std::size_t at = 0; at < size; ++at) {
    page_->record[at].store(text[at], std::memory_order_relaxed);
  }
  page_->size.store(static_cast<std::uint32_t>(size), std::memory_order_relaxed);
  page_->sequence.store(sequence + 2, std::memory_order_release);
}

bool GuardianWin32::heartbeat() {
  if (page_ == nullptr) {
    return false;
  }
  if (guardian_ != nullptr && ++passesSinceLook_ >= kPassesBetweenLooks) {
    passesSinceLook_ = 0;
    if (WaitForSingleObject(guardian_, 0) == WAIT_OBJECT_0) {
      replaceGone();
    }
  }
  return beatAndTakeLetGo(page_->heartbeat);
}

void GuardianWin32::replaceGone() {
  CloseHandle(guardian_);
  guardian_ = nullptr;
  if (nowMs() - startedMs_ < kShortestGuardianLifeMs) {
    reportWin32(
        "the guardian ended right after its start; the end of the program by taskkill /F or a "
        "crash would now leave keys down");
    return;
  }
  if (!goneReported_) {
    reportWin32("the guardian is gone; started it again");
    goneReported_ = true;
  }
  start();
}
