#include "platform/gtk/gtk_file_dialogs.h"

#include <gdk/gdkx.h>
#include <gtk/gtk.h>
#include <langinfo.h>

#include <clocale>
#include <memory>
#include <string>
#include <utility>

#include "common/report_line.h"

namespace {

// How often our side runs while a dialog is open: as often as the main loop's passes, so the
// telemetry keeps its pace.
constexpr guint kPumpIntervalMs = 1;

struct GFree {
  void operator()(gchar* text) const { g_free(text); }
};
using GText = std::unique_ptr<gchar, GFree>;

// Characters as UTF-8: the user's character locale where it is UTF-8, else the plain one.
void useUtf8Characters() {
  if (std::setlocale(LC_CTYPE, "") != nullptr && g_strcmp0(nl_langinfo(CODESET), "UTF-8") == 0) {
    return;
  }
  if (std::setlocale(LC_CTYPE, "C.UTF-8") == nullptr) {
    std::setlocale(LC_CTYPE, "C");
  }
}

// Starts GTK once for the whole process. The dialogs speak the user's language
// (GTK's own translations, chosen by the environment's message locale) and
// handle text as UTF-8; numbers and everything else stay in the "C" locale, so
// settings files read and write the same everywhere. The program keeps its own
// Xlib handlers. False (reported once) when GTK cannot start.
bool startGtk(FileDialogsGtk::RestoreXlibHandlers restoreXlibHandlers) {
  static const bool started = [restoreXlibHandlers] {
    gtk_disable_setlocale();
    std::setlocale(LC_MESSAGES, "");
    useUtf8Characters();
    // Our windows are X11 windows; the dialogs must live on the same server to
    // stay above them, even in a Wayland session.
    gdk_set_allowed_backends("x11");
    const bool ok = gtk_init_check(nullptr, nullptr) == TRUE;
    if (restoreXlibHandlers != nullptr) {
      restoreXlibHandlers();
    }
    if (!ok) {
      reportLine("gtk", "cannot open the display; file dialogs are unavailable");
    }
    return ok;
  }();
  return started;
}

// GTK's own text for `message`, in the user's language.
const char* translated(const char* message) {
  return g_dgettext("gtk30", message);
}

// A button label without its mnemonic: "開く(_O)" and "_Open" give "開く" and "Open".
std::string withoutMnemonic(std::string label) {
  const std::size_t bracket = label.find("(_");
  if (bracket != std::string::npos) {
    return label.erase(bracket);
  }
  std::erase(label, '_');
  return label;
}

std::string upperAscii(std::string_view text) {
  std::string upper(text);
  for (char& c : upper) {
    c = g_ascii_toupper(c);
  }
  return upper;
}

// One dialog on screen: modal, transient for our window, with our windows
// pumped while it runs. Destroying it takes the dialog off the screen at once.
class DialogSession {
 public:
  DialogSession(GtkWidget* dialog, unsigned long ownerWindow,
                FileDialogsGtk::PumpOurWindows& pumpOurWindows)
      : dialog_(dialog) {
    gtk_window_set_modal(GTK_WINDOW(dialog_), TRUE);
    gtk_widget_realize(dialog_);
    if (ownerWindow != 0) {
      // Null when the window no longer exists.
      owner_ = gdk_x11_window_foreign_new_for_display(gtk_widget_get_display(dialog_), ownerWindow);
      if (owner_ != nullptr) {
        gdk_window_set_transient_for(gtk_widget_get_window(dialog_), owner_);
      }
    }
    if (pumpOurWindows) {
      pumpSource_ = g_timeout_add(kPumpIntervalMs, &DialogSession::pump, &pumpOurWindows);
    }
  }

  ~DialogSession() {
    if (pumpSource_ != 0) {
      g_source_remove(pumpSource_);
    }
    GdkDisplay* display = gtk_widget_get_display(dialog_);
    gtk_widget_destroy(dialog_);
    // The dialog's window keeps a plain pointer to its owner: release the
    // owner only after the dialog is gone.
    if (owner_ != nullptr) {
      g_object_unref(owner_);
    }
    // Nobody runs GTK's loop between dialogs: send the window's destruction now.
    gdk_display_flush(display);
  }

  DialogSession(const DialogSession&) = delete;
  DialogSession& operator=(const DialogSession&) = delete;

  bool confirmed() { return gtk_dialog_run(GTK_DIALOG(dialog_)) == GTK_RESPONSE_ACCEPT; }

 private:
  static gboolean pump(gpointer data) {
    if (!(*static_cast<FileDialogsGtk::PumpOurWindows*>(data))()) {
      cancelOpenDialogs();
    }
    return G_SOURCE_CONTINUE;
  }

  // The chooser and a question or message over it: each one's run ends as if cancelled.
  static void cancelOpenDialogs() {
    GList* windows = gtk_window_list_toplevels();
    for (GList* window = windows; window != nullptr; window = window->next) {
      if (GTK_IS_DIALOG(window->data) && gtk_widget_get_visible(GTK_WIDGET(window->data))) {
        gtk_dialog_response(GTK_DIALOG(window->data), GTK_RESPONSE_CANCEL);
      }
    }
    g_list_free(windows);
  }

  GtkWidget* dialog_;
  GdkWindow* owner_ = nullptr;
  guint pumpSource_ = 0;
};

// The dialog is titled by its accept button's label ("Open", "Save"), as the system's own
// dialogs are.
GtkWidget* newChooser(const FileDialogRequest& request, GtkFileChooserAction action,
                      const char* acceptLabel) {
  const char* accept = translated(acceptLabel);
  GtkWidget* dialog = gtk_file_chooser_dialog_new(withoutMnemonic(accept).c_str(), nullptr, action,
                                                  translated("_Cancel"), GTK_RESPONSE_CANCEL,
                                                  accept, GTK_RESPONSE_ACCEPT, nullptr);
  GtkFileChooser* chooser = GTK_FILE_CHOOSER(dialog);
  gtk_dialog_set_default_response(GTK_DIALOG(dialog), GTK_RESPONSE_ACCEPT);
  if (!request.filterPattern.empty()) {
    // Patterns match case-sensitively: list the upper-case form as well.
    GtkFileFilter* filter = gtk_file_filter_new();
    gtk_file_filter_set_name(filter, std::string(request.filterName).c_str());
    gtk_file_filter_add_pattern(filter, std::string(request.filterPattern).c_str());
    gtk_file_filter_add_pattern(filter, upperAscii(request.filterPattern).c_str());
    gtk_file_chooser_add_filter(chooser, filter);
  }
  // Start where the program keeps its settings, not in the recent-files view.
  const GText workingFolder(g_get_current_dir());
  gtk_file_chooser_set_current_folder(chooser, workingFolder.get());
  return dialog;
}

// The chosen name in the file system's encoding, or null.
GText chosenName(GtkWidget* dialog) {
  return GText(gtk_file_chooser_get_filename(GTK_FILE_CHOOSER(dialog)));
}

std::optional<std::string> toUtf8(const gchar* name) {
  const GText utf8(g_filename_to_utf8(name, -1, nullptr, nullptr, nullptr));
  if (utf8 == nullptr) {
    return std::nullopt;
  }
  return std::string(utf8.get());
}

// `name` with "." and `extension` appended when its last component has no ".".
std::string withDefaultExtension(std::string name, std::string_view extension) {
  const std::size_t slash = name.rfind('/');
  const std::size_t start = slash == std::string::npos ? 0 : slash + 1;
  if (!extension.empty() && name.find('.', start) == std::string::npos) {
    name += '.';
    name += extension;
  }
  return name;
}

// Says that `name` names no file; the chooser stays open for another choice.
void refuseMissingFile(GtkWidget* parent, const gchar* name) {
  const GText displayName(g_filename_display_basename(name));
  GtkWidget* message = gtk_message_dialog_new(
      GTK_WINDOW(parent),
      static_cast<GtkDialogFlags>(GTK_DIALOG_MODAL | GTK_DIALOG_DESTROY_WITH_PARENT),
      GTK_MESSAGE_ERROR, GTK_BUTTONS_OK, "The file \"%s\" does not exist.", displayName.get());
  gtk_message_dialog_format_secondary_text(GTK_MESSAGE_DIALOG(message),
                                           "Choose an existing settings file.");
  gtk_dialog_run(GTK_DIALOG(message));
  gtk_widget_destroy(message);
}

// GTK's own question, in its own words and translations.
bool confirmReplace(GtkWidget* parent, const std::string& name) {
  const GText displayName(g_filename_display_basename(name.c_str()));
  const GText folder(g_path_get_dirname(name.c_str()));
  const GText folderName(g_filename_display_basename(folder.get()));
  const GText question(
      g_strdup_printf(translated("A file named “%s” already exists.  Do you want to replace it?"),
                      displayName.get()));
  const GText detail(g_strdup_printf(
      translated("The file already exists in “%s”.  Replacing it will overwrite its contents."),
      folderName.get()));
  GtkWidget* box = gtk_message_dialog_new(
      GTK_WINDOW(parent),
      static_cast<GtkDialogFlags>(GTK_DIALOG_MODAL | GTK_DIALOG_DESTROY_WITH_PARENT),
      GTK_MESSAGE_QUESTION, GTK_BUTTONS_NONE, "%s", question.get());
  gtk_message_dialog_format_secondary_text(GTK_MESSAGE_DIALOG(box), "%s", detail.get());
  gtk_dialog_add_buttons(GTK_DIALOG(box), translated("_Cancel"), GTK_RESPONSE_CANCEL,
                         translated("_Replace"), GTK_RESPONSE_ACCEPT, nullptr);
  // Replacing is never the default answer.
  gtk_dialog_set_default_response(GTK_DIALOG(box), GTK_RESPONSE_CANCEL);
  const bool replace = gtk_dialog_run(GTK_DIALOG(box)) == GTK_RESPONSE_ACCEPT;
  gtk_widget_destroy(box);
  return replace;
}

}  // namespace

FileDialogsGtk::FileDialogsGtk(NativeWindowOf nativeWindowOf, PumpOurWindows pumpOurWindows,
                               RestoreXlibHandlers restoreXlibHandlers)
    : nativeWindowOf_(std::move(nativeWindowOf)),
      pumpOurWindows_(std::move(pumpOurWindows)),
      restoreXlibHandlers_(restoreXlibHandlers) {}

std::optional<std::string> FileDialogsGtk::chooseFileToOpen(const FileDialogRequest& request) {
  if (!startGtk(restoreXlibHandlers_)) {
    return std::nullopt;
  }
  GtkWidget* dialog = newChooser(request, GTK_FILE_CHOOSER_ACTION_OPEN, "_Open");
  DialogSession session(dialog, nativeWindowOf_ ? nativeWindowOf_(request.owner) : 0,
                        pumpOurWindows_);
  // GTK confirms a typed name of a missing file; loading it would reset every setting.
  while (session.confirmed()) {
    const GText name = chosenName(dialog);
    if (name == nullptr) {
      return std::nullopt;
    }
    if (g_file_test(name.get(), G_FILE_TEST_IS_REGULAR)) {
      return toUtf8(name.get());
    }
    refuseMissingFile(dialog, name.get());
  }
  return std::nullopt;
}

std::optional<std::string> FileDialogsGtk::chooseFileToSave(const FileDialogRequest& request) {
  if (!startGtk(restoreXlibHandlers_)) {
    return std::nullopt;
  }
  GtkWidget* dialog = newChooser(request, GTK_FILE_CHOOSER_ACTION_SAVE, "_Save");
  // GTK would ask about the name as typed; the question belongs to the name
  // with its extension, so it is asked below instead.
  gtk_file_chooser_set_do_overwrite_confirmation(GTK_FILE_CHOOSER(dialog), FALSE);
  DialogSession session(dialog, nativeWindowOf_ ? nativeWindowOf_(request.owner) : 0,
                        pumpOurWindows_);
  while (session.confirmed()) {
    const GText typed = chosenName(dialog);
    if (typed == nullptr) {
      return std::nullopt;
    }
    const std::string name = withDefaultExtension(typed.get(), request.defaultExtension);
    if (!g_file_test(name.c_str(), G_FILE_TEST_EXISTS) || confirmReplace(dialog, name)) {
      return toUtf8(name.c_str());
    }
  }
  return std::nullopt;
}
