#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <optional>
#include <set>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "platform/datagram_sender.h"
#include "platform/file_dialogs.h"
#include "platform/instance_guard.h"
#include "platform/message_box.h"
#include "platform/popup_menu.h"
#include "platform/session_events.h"
#include "platform/sleeper.h"
#include "platform/tray_icon.h"

// Fakes of the desktop services around the windows. Each records what the
// program asked for as data; answers that a user would give are scripted by
// the test beforehand.

class FakeTrayIcon final : public TrayIcon {
 public:
  struct Icon {
    WindowHandle window;
    int iconId;
    int iconResource;
    std::string tip;
  };

  void add(WindowHandle window, int iconId, int iconResource, std::string_view tip) override;
  void remove(WindowHandle window, int iconId) override;
  bool isShown() const override { return trayRuns_ && !icons_.empty(); }

  // Whether the desktop has a tray to show icons in; it has one unless told otherwise.
  void setTrayRuns(bool runs) { trayRuns_ = runs; }
  // The icons shown now, in the order they were added.
  const std::vector<Icon>& icons() const { return icons_; }
  // Every add and remove, as "add <id>" / "remove <id>", in call order.
  const std::vector<std::string>& calls() const { return calls_; }

 private:
  std::vector<Icon> icons_;
  std::vector<std::string> calls_;
  bool trayRuns_ = true;
};

class FakePopupMenu final : public PopupMenu {
 public:
  struct Shown {
    int menuResource;
    Point screen;
    WindowHandle owner;
  };

  explicit FakePopupMenu(WindowSystem& windows) : windows_(windows) {}

  // The user's next choice: a command identifier, or nothing to dismiss the
  // menu. A menu shown with no scripted choice is dismissed.
  void scriptChoice(std::optional<std::uint32_t> command) { choices_.push_back(command); }
  // Runs `action` while the next menu is open, before the user chooses; it stands for the
  // menu's modal loop and runs the program's passes itself (WindowSystem::modalWork). A request
  // to end made meanwhile dismisses the menu.
  void scriptWhileOpen(std::function<void()> action) { whileOpen_ = std::move(action); }
  const std::vector<Shown>& shown() const { return shown_; }

  void track(int menuResource, Point screen, WindowHandle owner) override;

 private:
  WindowSystem& windows_;
  std::deque<std::optional<std::uint32_t>> choices_;
  std::function<void()> whileOpen_;
  std::vector<Shown> shown_;
};

class FakeMessageBox final : public MessageBoxDialog {
 public:
  // (text, caption) of every message shown, in order.
  const std::vector<std::pair<std::string, std::string>>& shown() const { return shown_; }

  void show(std::string_view text, std::string_view caption) override;

 private:
  std::vector<std::pair<std::string, std::string>> shown_;
};

class FakeFileDialogs final : public FileDialogs {
 public:
  struct Shown {
    bool save;
    WindowHandle owner;
    std::string filterName;
    std::string filterPattern;
    std::string defaultExtension;
  };

  // The user's next answer: a confirmed path, or nothing to cancel. A dialog
  // shown with no scripted answer is cancelled.
  void scriptAnswer(std::optional<std::string> path) { answers_.push_back(std::move(path)); }
  const std::vector<Shown>& shown() const { return shown_; }

  std::optional<std::string> chooseFileToOpen(const FileDialogRequest& request) override;
  std::optional<std::string> chooseFileToSave(const FileDialogRequest& request) override;

 private:
  std::optional<std::string> answer(bool save, const FileDialogRequest& request);

  std::deque<std::optional<std::string>> answers_;
  std::vector<Shown> shown_;
};

class FakeDatagramSender final : public DatagramSender {
 public:
  void open() override { ++opens_; }
  void send(std::span<const char> bytes) override {
    sent_.emplace_back(bytes.begin(), bytes.end());
  }
  void close() override { ++closes_; }

  const std::vector<std::string>& sent() const { return sent_; }
  int opens() const { return opens_; }
  int closes() const { return closes_; }

 private:
  std::vector<std::string> sent_;
  int opens_ = 0;
  int closes_ = 0;
};

class FakeInstanceGuard final : public InstanceGuard {
 public:
  // Whether another copy of the program holds the guard.
  void setHeldElsewhere(bool held) { heldElsewhere_ = held; }
  bool held() const { return held_; }

  bool acquire() override;
  void release() override { held_ = false; }

 private:
  bool heldElsewhere_ = false;
  bool held_ = false;
};

// Hands the test's requests to the listener the program set, as the desktop would.
class FakeSessionEvents final : public SessionEvents {
 public:
  void listen(SessionListener* listener) override { listener_ = listener; }
  // The listener the program set now; null when it listens to none.
  SessionListener* listener() const { return listener_; }

 private:
  SessionListener* listener_ = nullptr;
};

// Returns at once; remembers how long each sleep would have been. Its clock
// moves only by those sleeps and by the test (advance), so a test decides
// when time passes. Main thread only.
class FakeSleeper final : public Sleeper {
 public:
  void sleepMilliseconds(int milliseconds) override {
    sleeps_.push_back(milliseconds);
    now_ += milliseconds;
  }
  std::int64_t nowMilliseconds() override { return now_; }
  const std::vector<int>& sleeps() const { return sleeps_; }
  void advance(std::int64_t milliseconds) { now_ += milliseconds; }

 private:
  std::vector<int> sleeps_;
  std::int64_t now_ = 0;
};
