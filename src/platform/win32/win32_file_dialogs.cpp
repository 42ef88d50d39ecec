#include "platform/win32/win32_file_dialogs.h"

#include <windows.h>
// The dialog header needs the types of windows.h first.
#include <commdlg.h>

#include "platform/win32/win32_handle.h"
#include "platform/win32/win32_modal_passes.h"
#include "platform/win32/win32_text.h"

namespace {

enum class DialogKind { open, save };

std::optional<std::string> runFileDialog(const FileDialogRequest& request, DialogKind kind,
                                         ModalWork& work) {
  // One filter entry, then the empty entry that ends the list: "name\0pattern\0\0".
  std::wstring filter = widenUtf8(request.filterName);
  filter.push_back(L'\0');
  filter += widenUtf8(request.filterPattern);
  filter.push_back(L'\0');
  filter.push_back(L'\0');
  const std::wstring defaultExtension = widenUtf8(request.defaultExtension);
  wchar_t name[MAX_PATH] = {};

  OPENFILENAMEW dialog{};
  dialog.lStructSize = sizeof dialog;
  dialog.hwndOwner = toHwnd(request.owner);
  dialog.lpstrFilter = filter.c_str();
  dialog.lpstrFile = name;
  dialog.nMaxFile = MAX_PATH;
  dialog.lpstrDefExt = defaultExtension.empty() ? nullptr : defaultExtension.c_str();
  BOOL confirmed = FALSE;
  const ModalPassesWin32 passes(work, &ModalPassesWin32::cancelDialogs);
  if (kind == DialogKind::open) {
    // A typed name of a missing file would load nothing and reset every setting.
    dialog.Flags = OFN_PATHMUSTEXIST | OFN_FILEMUSTEXIST | OFN_HIDEREADONLY;
    confirmed = GetOpenFileNameW(&dialog);
  } else {
    dialog.Flags = OFN_OVERWRITEPROMPT | OFN_HIDEREADONLY;
    confirmed = GetSaveFileNameW(&dialog);
  }
  if (!confirmed) {
    return std::nullopt;
  }
  return narrowToUtf8(name);
}

}  // namespace

std::optional<std::string> FileDialogsWin32::chooseFileToOpen(const FileDialogRequest& request) {
  return runFileDialog(request, DialogKind::open, work_);
}

std::optional<std::string> FileDialogsWin32::chooseFileToSave(const FileDialogRequest& request) {
  return runFileDialog(request, DialogKind::save, work_);
}
