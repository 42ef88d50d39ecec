#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

// Xlib's macros (None, Bool, Status) must follow the test framework's headers.
#include <gdk/gdkx.h>
#include <gtk/gtk.h>

#include <chrono>
#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "file_text.h"
#include "locomotion/walk_state.h"
#include "platform/gtk/gtk_file_dialogs.h"
#include "settings/settings_file.h"
#include "xvfb_server.h"

// Fontconfig keeps its font-matching caches (filled through Pango while a dialog
// lays out its text) until the process ends; the leak checker is told so.
extern "C" const char* __lsan_default_suppressions() {
  return "leak:libfontconfig.so\n";
}

// GLib's worker threads (file queries, the session bus) and Pango's font
// loading thread synchronise inside libraries the thread checker cannot see
// into, so it reports their handovers as races. Our code calls GTK from the
// main thread only.
extern "C" const char* __tsan_default_suppressions() {
  return "race:libglib-2.0.so\n"
         "race:libgobject-2.0.so\n"
         "race:libgio-2.0.so\n"
         "race:libpangoft2-1.0.so\n"
         "race:libfontconfig.so\n";
}

namespace {

namespace fs = std::filesystem;

constexpr auto kDeadline = std::chrono::seconds(30);
constexpr WindowHandle kOwner{7};

// Plays the user: a list of steps run from a GLib timeout while a dialog is
// up. A step returns false to be tried again on the next tick (the dialog or
// its question is not there yet). Past the deadline every dialog is cancelled
// and the driver records that it gave up.
class DialogDriver {
 public:
  using Step = std::function<bool()>;

  explicit DialogDriver(std::deque<Step> steps)
      : steps_(std::move(steps)), deadline_(std::chrono::steady_clock::now() + kDeadline) {
    source_ = g_timeout_add(10, &DialogDriver::tick, this);
  }
  ~DialogDriver() {
    if (source_ != 0) {
      g_source_remove(source_);
    }
  }

  // Every step done, but the last press that closes the dialog (the dialog
  // call returns before the step can see it go).
  bool finished() const { return steps_.size() <= 1 && !gaveUp_; }

 private:
  static gboolean tick(gpointer data) {
    auto* driver = static_cast<DialogDriver*>(data);
    if (std::chrono::steady_clock::now() > driver->deadline_) {
      std::string shown;
      for (GList* item = gtk_window_list_toplevels(); item != nullptr; item = item->next) {
        if (gtk_widget_get_mapped(GTK_WIDGET(item->data))) {
          shown += std::string(" ") + G_OBJECT_TYPE_NAME(item->data);
        }
      }
      ADD_FAILURE() << "the dialog did not get to the next step; " << driver->steps_.size()
                    << " steps left; shown:" << shown;
      driver->gaveUp_ = true;
      driver->steps_.clear();
      for (GList* item = gtk_window_list_toplevels(); item != nullptr; item = item->next) {
        if (GTK_IS_DIALOG(item->data)) {
          gtk_dialog_response(GTK_DIALOG(item->data), GTK_RESPONSE_CANCEL);
        }
      }
      return G_SOURCE_CONTINUE;
    }
    if (!driver->steps_.empty() && driver->steps_.front()()) {
      driver->steps_.pop_front();
    }
    return G_SOURCE_CONTINUE;
  }

  std::deque<Step> steps_;
  std::chrono::steady_clock::time_point deadline_;
  guint source_ = 0;
  bool gaveUp_ = false;
};

// The mapped dialog of the given type on top, or null.
GtkWidget* shownDialog(GType type) {
  GtkWidget* found = nullptr;
  GList* windows = gtk_window_list_toplevels();
  for (GList* item = windows; item != nullptr; item = item->next) {
    if (G_TYPE_CHECK_INSTANCE_TYPE(item->data, type) &&
        gtk_widget_get_mapped(GTK_WIDGET(item->data))) {
      found = GTK_WIDGET(item->data);
    }
  }
  g_list_free(windows);
  return found;
}

GtkWidget* chooserDialog() {
  return shownDialog(GTK_TYPE_FILE_CHOOSER_DIALOG);
}
GtkWidget* messageDialog() {
  return shownDialog(GTK_TYPE_MESSAGE_DIALOG);
}

void findChooserWidget(GtkWidget* widget, gpointer result) {
  if (GTK_IS_FILE_CHOOSER_WIDGET(widget)) {
    *static_cast<GtkWidget**>(result) = widget;
  } else if (GTK_IS_CONTAINER(widget)) {
    gtk_container_forall(GTK_CONTAINER(widget), findChooserWidget, result);
  }
}

// Types `path` into the dialog's location entry, as Ctrl+L and typing would.
void typeLocation(GtkWidget* dialog, const std::string& path) {
  GtkWidget* widget = nullptr;
  findChooserWidget(dialog, &widget);
  ASSERT_NE(widget, nullptr);
  g_signal_emit_by_name(widget, "location-popup", path.c_str());
}

// Presses the accept button of `dialog` until it goes away or asks a question,
// as a user would press again when nothing happened: GTK may let a press pass
// while it is still busy setting the dialog up.
class AcceptPress {
 public:
  bool operator()() {
    GtkWidget* dialog = chooserDialog();
    const auto now = std::chrono::steady_clock::now();
    if (pressed_ != nullptr && (dialog != pressed_ || messageDialog() != nullptr)) {
      return true;
    }
    if (dialog != nullptr && now - lastPress_ > kRepeat) {
      if (pressed_ == nullptr) {
        type_(dialog);
      }
      pressed_ = dialog;
      lastPress_ = now;
      gtk_dialog_response(GTK_DIALOG(dialog), GTK_RESPONSE_ACCEPT);
    }
    return false;
  }

  explicit AcceptPress(std::function<void(GtkWidget*)> type) : type_(std::move(type)) {}

 private:
  static constexpr auto kRepeat = std::chrono::seconds(1);
  std::function<void(GtkWidget*)> type_;
  GtkWidget* pressed_ = nullptr;
  std::chrono::steady_clock::time_point lastPress_;
};

// The save dialog: the folder chosen and the name typed into the name field.
DialogDriver::Step typeSaveName(const fs::path& folder, const std::string& name) {
  return AcceptPress([folder, name](GtkWidget* dialog) {
    gtk_file_chooser_set_current_folder(GTK_FILE_CHOOSER(dialog), folder.c_str());
    gtk_file_chooser_set_current_name(GTK_FILE_CHOOSER(dialog), name.c_str());
  });
}

// The open dialog: a path typed into its location field (Ctrl+L).
DialogDriver::Step typeOpenPath(const fs::path& path) {
  return AcceptPress([path](GtkWidget* dialog) { typeLocation(dialog, path.string()); });
}

DialogDriver::Step answer(GtkWidget* (*which)(), int response) {
  return [which, response] {
    GtkWidget* dialog = which();
    if (dialog == nullptr) {
      return false;
    }
    gtk_dialog_response(GTK_DIALOG(dialog), response);
    return true;
  };
}

fs::path temporaryFolder() {
  char pattern[] = "/tmp/veltrad-gtk-XXXXXX";
  return mkdtemp(pattern) == nullptr ? fs::path() : fs::path(pattern);
}

// GTK reads its data folder (the recent-files list) once per process: one
// folder of our own serves the whole run.
const fs::path& dataHome() {
  static const struct Folder {
    fs::path path = temporaryFolder();
    ~Folder() { fs::remove_all(path); }
  } folder;
  return folder.path;
}

int ourXlibErrorHandler(Display*, XErrorEvent*) {
  return 0;
}

class GtkFileDialogs : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_FALSE(privateXServer().empty()) << "no X server";
    folder_ = temporaryFolder();
    ASSERT_FALSE(folder_.empty());
    setenv("XDG_DATA_HOME", dataHome().c_str(), 1);
    setenv("GSETTINGS_BACKEND", "memory", 1);
    setenv("NO_AT_BRIDGE", "1", 1);
  }
  void TearDown() override {
    if (ownerDisplay_ != nullptr) {
      XCloseDisplay(ownerDisplay_);
    }
    fs::remove_all(folder_);
  }

  std::optional<std::string> save(std::deque<DialogDriver::Step> steps) {
    DialogDriver driver(withPumpWait(std::move(steps)));
    const auto result = dialogs_.chooseFileToSave(request());
    EXPECT_TRUE(driver.finished());
    return result;
  }

  std::optional<std::string> open(std::deque<DialogDriver::Step> steps) {
    DialogDriver driver(withPumpWait(std::move(steps)));
    const auto result = dialogs_.chooseFileToOpen(request());
    EXPECT_TRUE(driver.finished());
    return result;
  }

  static FileDialogRequest request() { return {kOwner, "All supported files", "*.ini", "ini"}; }

  void write(const fs::path& path, const std::string& text) { std::ofstream(path) << text; }

  // Our window keeps being served while the dialog is up: nothing is typed
  // before the pump has run.
  std::deque<DialogDriver::Step> withPumpWait(std::deque<DialogDriver::Step> steps) {
    steps.push_front([this] { return pumped_ > 0; });
    return steps;
  }

  fs::path folder_;
  int pumped_ = 0;
  bool ending_ = false;  // what the pump answers: the program must end
  std::vector<WindowHandle> asked_;
  Display* ownerDisplay_ = nullptr;
  Window ownerWindow_ = 0;
  FileDialogsGtk dialogs_{[this](WindowHandle window) -> unsigned long {
                            asked_.push_back(window);
                            return ownerWindow_;
                          },
                          [this] {
                            ++pumped_;
                            return !ending_;
                          },
                          [] { XSetErrorHandler(ourXlibErrorHandler); }};
};

TEST_F(GtkFileDialogs, CancelReturnsNothing) {
  EXPECT_EQ(open({answer(chooserDialog, GTK_RESPONSE_CANCEL)}), std::nullopt);
  EXPECT_EQ(save({answer(chooserDialog, GTK_RESPONSE_CANCEL)}), std::nullopt);
  EXPECT_GT(pumped_, 0);
  EXPECT_EQ(asked_, (std::vector<WindowHandle>{kOwner, kOwner}));
}

TEST_F(GtkFileDialogs, OurXlibErrorHandlerStaysInstalled) {
  EXPECT_EQ(open({answer(chooserDialog, GTK_RESPONSE_CANCEL)}), std::nullopt);
  const auto installed = XSetErrorHandler(nullptr);
  XSetErrorHandler(installed);
  EXPECT_EQ(installed, &ourXlibErrorHandler);
}

TEST_F(GtkFileDialogs, DialogIsTransientForOurWindow) {
  ownerDisplay_ = XOpenDisplay(privateXServer().c_str());
  ASSERT_NE(ownerDisplay_, nullptr);
  ownerWindow_ =
      XCreateSimpleWindow(ownerDisplay_, DefaultRootWindow(ownerDisplay_), 0, 0, 100, 100, 0, 0, 0);
  XSync(ownerDisplay_, False);
  Window transientFor = 0;
  const auto readHint = [&transientFor] {
    GtkWidget* dialog = chooserDialog();
    if (dialog == nullptr) {
      return false;
    }
    XGetTransientForHint(gdk_x11_display_get_xdisplay(gtk_widget_get_display(dialog)),
                         GDK_WINDOW_XID(gtk_widget_get_window(dialog)), &transientFor);
    return true;
  };
  EXPECT_EQ(open({readHint, answer(chooserDialog, GTK_RESPONSE_CANCEL)}), std::nullopt);
  EXPECT_EQ(transientFor, ownerWindow_);
}

TEST_F(GtkFileDialogs, OpenReturnsTheChosenPath) {
  const fs::path existing = folder_ / "walk.ini";
  write(existing, "[param]\n");
  EXPECT_EQ(open({typeOpenPath(existing)}), existing.string());
}

TEST_F(GtkFileDialogs, OpenRefusesAMissingFileAndStaysOpen) {
  // A typo must not load nothing over a calibration: the dialog says so and waits for a real
  // file.
  const fs::path existing = folder_ / "walk.ini";
  write(existing, "[param]\n");
  EXPECT_EQ(open({typeOpenPath(folder_ / "walk.ibi"), answer(messageDialog, GTK_RESPONSE_OK),
                  typeOpenPath(existing)}),
            existing.string());
  EXPECT_EQ(open({typeOpenPath(folder_ / "nothing yet.ini"), answer(messageDialog, GTK_RESPONSE_OK),
                  answer(chooserDialog, GTK_RESPONSE_CANCEL)}),
            std::nullopt);
}

TEST_F(GtkFileDialogs, OpenRefusesAFileInAMissingFolder) {
  // The dialog says why and stays open; cancelling it then opens nothing.
  EXPECT_EQ(
      open({typeOpenPath(folder_ / "no folder" / "walk.ini"),
            answer(messageDialog, GTK_RESPONSE_OK), answer(chooserDialog, GTK_RESPONSE_CANCEL)}),
      std::nullopt);
}

TEST_F(GtkFileDialogs, SaveAppendsTheDefaultExtensionOnlyToANameWithout) {
  const struct {
    const char* typed;
    const char* returned;
  } cases[] = {{"walk", "walk.ini"},
               {"walk.INI", "walk.INI"},
               {"walk.ini.bak", "walk.ini.bak"},
               {"歩行", "歩行.ini"}};
  for (const auto& c : cases) {
    EXPECT_EQ(save({typeSaveName(folder_, c.typed)}), (folder_ / c.returned).string()) << c.typed;
  }
}

TEST_F(GtkFileDialogs, SaveAsksBeforeReplacingTheFileWithTheAppendedExtension) {
  const fs::path target = folder_ / "walk.ini";
  write(target, "kept");
  // Declining returns to the file dialog; cancelling it then saves nothing.
  EXPECT_EQ(save({typeSaveName(folder_, "walk"), answer(messageDialog, GTK_RESPONSE_CANCEL),
                  answer(chooserDialog, GTK_RESPONSE_CANCEL)}),
            std::nullopt);
  EXPECT_EQ(fileText(target), "kept");

  EXPECT_EQ(save({typeSaveName(folder_, "walk"), answer(messageDialog, GTK_RESPONSE_ACCEPT)}),
            target.string());
}

TEST_F(GtkFileDialogs, AnEndOfTheProgramClosesTheDialogAndTheQuestionOverIt) {
  const fs::path target = folder_ / "walk.ini";
  write(target, "kept");
  const auto endWhileAsked = [this] {
    if (messageDialog() == nullptr) {
      return false;
    }
    ending_ = true;
    return true;
  };
  EXPECT_EQ(save({typeSaveName(folder_, "walk"), endWhileAsked}), std::nullopt);
  EXPECT_EQ(fileText(target), "kept");
  EXPECT_EQ(chooserDialog(), nullptr);
}

TEST_F(GtkFileDialogs, SaveDoesNotAskAboutTheNameAsTyped) {
  // "walk" exists but "walk.ini", the file that will be written, does not.
  write(folder_ / "walk", "other");
  EXPECT_EQ(save({typeSaveName(folder_, "walk")}), (folder_ / "walk.ini").string());
}

// Exits with 0 when every dialog returned nothing.
[[noreturn]] void showDialogsWithoutDisplay() {
  unsetenv("DISPLAY");
  FileDialogsGtk dialogs({}, {}, nullptr);
  const FileDialogRequest request{kOwner, "All supported files", "*.ini", "ini"};
  const bool none = !dialogs.chooseFileToOpen(request) && !dialogs.chooseFileToSave(request) &&
                    !dialogs.chooseFileToOpen(request);
  std::exit(none ? 0 : 1);
}

// What the open dialog showed: its title and the labels of its two buttons.
struct DialogTexts {
  std::string title;
  std::string cancel;
  std::string accept;
};

DialogDriver::Step readTexts(DialogTexts& texts) {
  return [&texts] {
    GtkWidget* dialog = chooserDialog();
    if (dialog == nullptr) {
      return false;
    }
    const auto label = [dialog](int response) {
      GtkWidget* button = gtk_dialog_get_widget_for_response(GTK_DIALOG(dialog), response);
      return std::string(button == nullptr ? "" : gtk_button_get_label(GTK_BUTTON(button)));
    };
    texts = {gtk_window_get_title(GTK_WINDOW(dialog)), label(GTK_RESPONSE_CANCEL),
             label(GTK_RESPONSE_ACCEPT)};
    return true;
  };
}

// Exits with 0 when the dialog spoke Japanese and numbers still read and print the "C" way
// although the numeric locale asks for a decimal comma; says on stderr what went wrong.
[[noreturn]] void showDialogInJapanese(FileDialogsGtk& dialogs) {
  setenv("LOCPATH", VELTRAD_TEST_LOCALES, 1);
  unsetenv("LC_ALL");
  unsetenv("LC_MESSAGES");
  unsetenv("LANGUAGE");
  setenv("LANG", "ja_JP.UTF-8", 1);
  setenv("LC_NUMERIC", "de_DE.UTF-8", 1);
  DialogTexts texts;
  {
    DialogDriver driver({readTexts(texts), answer(chooserDialog, GTK_RESPONSE_CANCEL)});
    dialogs.chooseFileToOpen({kOwner, "All supported files", "*.ini", "ini"});
  }
  bool ok = true;
  const auto check = [&ok](bool holds, const std::string& what) {
    if (!holds) {
      std::fprintf(stderr, "not so: %s\n", what.c_str());
      ok = false;
    }
  };
  check(texts.title == "開く", "title \"" + texts.title + "\" is 開く");
  check(texts.cancel == "キャンセル(_C)", "cancel \"" + texts.cancel + "\" is キャンセル(_C)");
  check(texts.accept == "開く(_O)", "accept \"" + texts.accept + "\" is 開く(_O)");
  check(std::string(std::setlocale(LC_NUMERIC, nullptr)) == "C", "the numeric locale is C");
  check(std::atof("0.04") == 0.04, "atof reads 0.04");
  char printed[32];
  std::snprintf(printed, sizeof printed, "%f", 0.04);
  check(std::string(printed) == "0.040000", std::string("0.04 prints as ") + printed);
  WalkState state;
  loadSettingsFromText(state, "[param]\nwalkFThreshold=0.04\n");
  check(state.walkFThreshold == 0.04f, "the settings reader reads 0.04");
  std::exit(ok ? 0 : 1);
}

TEST_F(GtkFileDialogs, SpeakTheUsersLanguageWhileNumbersStayC) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  // GTK starts once per process: a fresh one, in which GTK and GLib must not complain (the
  // private X server's own chatter is no concern here).
  const auto quiet = [](const std::string& output) {
    for (const char* complaint : {"Gtk-", "GLib-", "Gdk-", "Pango-", "WARNING", "CRITICAL"}) {
      if (output.find(complaint) != std::string::npos) {
        return false;
      }
    }
    return true;
  };
  EXPECT_EXIT(showDialogInJapanese(dialogs_), ::testing::ExitedWithCode(0),
              ::testing::Truly(quiet));
}

TEST(GtkFileDialogsWithoutDisplay, ReportOnceAndReturnNothing) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  const auto reportedOnce = [](const std::string& output) {
    const std::string report = "gtk: cannot open the display";
    const std::size_t first = output.find(report);
    return first != std::string::npos && output.find(report, first + 1) == std::string::npos;
  };
  EXPECT_EXIT(showDialogsWithoutDisplay(), ::testing::ExitedWithCode(0),
              ::testing::Truly(reportedOnce));
}

}  // namespace
