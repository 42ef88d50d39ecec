#pragma once

#include <functional>
#include <optional>
#include <string>

#include "platform/file_dialogs.h"

// The file dialogs of the GTK desktop, shown over windows drawn by our own X11
// backend. GTK is started at the first dialog, on its own display connection;
// the program's windows stay in the backend's hands, reached through the two
// callbacks below.
class FileDialogsGtk final : public FileDialogs {
 public:
  // The X window id of a top-level window of ours, or 0 when it has none.
  using NativeWindowOf = std::function<unsigned long(WindowHandle)>;
  // Handles the backend's pending X events (repaints) and the program's own pass while a dialog
  // runs; false once the program must end, which closes every dialog as if cancelled.
  using PumpOurWindows = std::function<bool()>;
  using RestoreXlibHandlers = void (*)();

  // `restoreXlibHandlers` (may be null) runs right after GTK starts, because
  // starting GTK puts its own Xlib error handlers in place (its handler of a
  // lost connection ends the process at once).
  FileDialogsGtk(NativeWindowOf nativeWindowOf, PumpOurWindows pumpOurWindows,
                 RestoreXlibHandlers restoreXlibHandlers);

  // Accepts only an existing file: a name of anything else keeps the dialog
  // open with a message.
  std::optional<std::string> chooseFileToOpen(const FileDialogRequest& request) override;
  // A name typed without extension gets the default extension; the question
  // before replacing an existing file is asked for that final name, and
  // declining it returns to the dialog.
  std::optional<std::string> chooseFileToSave(const FileDialogRequest& request) override;

 private:
  NativeWindowOf nativeWindowOf_;
  PumpOurWindows pumpOurWindows_;
  RestoreXlibHandlers restoreXlibHandlers_;
};
