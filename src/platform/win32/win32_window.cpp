#include "platform/win32/win32_window.h"

#include <windows.h>

#include "platform/win32/win32_canvas.h"
#include "platform/win32/win32_handle.h"
#include "platform/win32/win32_panel_fonts.h"
#include "platform/win32/win32_sleeper.h"
#include "platform/win32/win32_text.h"

namespace {

// Each window keeps, in its extra bytes, the window system and the procedure it reports to.
constexpr int kSystemSlot = 0;
constexpr int kProcedureSlot = sizeof(LONG_PTR);
constexpr int kExtraBytes = 2 * sizeof(LONG_PTR);

// What CreateWindowExW carries to the new window. The creation message hands the procedure the
// address of `record`, so the procedure reads its creation parameter as on every backend.
struct CreationContext {
  CreationRecord record;
  WindowSystem* system;
  WindowProcedure procedure;
};

WindowMessage toMessage(const MSG& msg) {
  return {toHandle(msg.hwnd), msg.message, msg.wParam, msg.lParam};
}

Rect toRect(const RECT& rect) {
  return {rect.left, rect.top, rect.right, rect.bottom};
}

LRESULT CALLBACK windowThunk(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  // The first message that carries the creation context binds the window to its procedure.
  // Messages before it (the frame's size limits) get the system's default handling.
  if (message == WM_NCCREATE) {
    const auto* create = reinterpret_cast<const CREATESTRUCTW*>(lParam);
    const auto* context = static_cast<const CreationContext*>(create->lpCreateParams);
    if (context != nullptr) {
      SetWindowLongPtrW(hwnd, kSystemSlot, reinterpret_cast<LONG_PTR>(context->system));
      SetWindowLongPtrW(hwnd, kProcedureSlot, reinterpret_cast<LONG_PTR>(context->procedure));
    }
  }
  auto* system = reinterpret_cast<WindowSystem*>(GetWindowLongPtrW(hwnd, kSystemSlot));
  auto procedure = reinterpret_cast<WindowProcedure>(GetWindowLongPtrW(hwnd, kProcedureSlot));
  if (system == nullptr || procedure == nullptr) {
    return DefWindowProcW(hwnd, message, wParam, lParam);
  }
  if (message == WM_CREATE) {
    const auto* create = reinterpret_cast<const CREATESTRUCTW*>(lParam);
    const auto* context = static_cast<const CreationContext*>(create->lpCreateParams);
    lParam = reinterpret_cast<LPARAM>(&context->record);
  }
  // Only WindowSystemWin32 binds windows to this thunk.
  const auto& filter = static_cast<WindowSystemWin32*>(system)->messageFilter();
  if (filter && GetParent(hwnd) == nullptr) {
    if (const std::optional<LResult> result = filter(toHandle(hwnd), message, wParam, lParam)) {
      return *result;
    }
  }
  return procedure(*system, toHandle(hwnd), message, wParam, lParam);
}

}  // namespace

// A paint that could not begin has no device context; its canvas then draws nothing. A paint
// of repaintNow draws on the context repaintNow got, and ends nothing itself.
struct WindowSystemWin32::Paint {
  Paint(HWND hwnd, PanelFontsWin32& fonts)
      : window(hwnd), begun(true), canvas(BeginPaint(hwnd, &paint), fonts) {}
  Paint(HWND hwnd, HDC direct, PanelFontsWin32& fonts)
      : window(hwnd), begun(false), canvas(direct, fonts) {}

  HWND window;
  bool begun;
  PAINTSTRUCT paint{};
  CanvasWin32 canvas;
};

WindowSystemWin32::WindowSystemWin32() : fonts_(std::make_unique<PanelFontsWin32>()) {}

WindowSystemWin32::~WindowSystemWin32() = default;

bool WindowSystemWin32::registerClass(const WindowClass& windowClass) {
  const std::wstring name = widenUtf8(windowClass.name);
  HINSTANCE instance = GetModuleHandleW(nullptr);
  WNDCLASSEXW record{};
  record.cbSize = sizeof record;
  // Redrawn whole when resized, like every window of the panel. Each window keeps its own
  // device context: what a paint selected (the panel's font) is still there at the next.
  record.style = CS_HREDRAW | CS_VREDRAW | CS_OWNDC;
  record.lpfnWndProc = windowThunk;
  record.cbWndExtra = kExtraBytes;
  record.hInstance = instance;
  record.hIcon =
      windowClass.icon != 0 ? LoadIconW(instance, MAKEINTRESOURCEW(windowClass.icon)) : nullptr;
  record.hCursor = windowClass.cursor != 0
                       ? LoadCursorW(nullptr, MAKEINTRESOURCEW(windowClass.cursor))
                       : nullptr;
  // The class owns its brush from here on; the system deletes it with the class.
  record.hbrBackground = CreateSolidBrush(windowClass.background);
  record.lpszClassName = name.c_str();
  if (RegisterClassExW(&record) == 0) {
    DeleteObject(record.hbrBackground);
    return false;
  }
  procedures_.emplace(std::string(windowClass.name), windowClass.procedure);
  return true;
}

WindowHandle WindowSystemWin32::createWindow(std::string_view className, std::string_view title,
                                             std::uint32_t style, Point position, Size size,
                                             WindowHandle parent, void* creationParameter) {
  const auto found = procedures_.find(className);
  if (found == procedures_.end()) {
    return kNoWindow;
  }
  CreationContext context{{creationParameter}, this, found->second};
  const std::wstring wideClass = widenUtf8(className);
  const std::wstring wideTitle = widenUtf8(title);
  HWND hwnd = CreateWindowExW(0, wideClass.c_str(), wideTitle.c_str(), style, position.x,
                              position.y, size.width, size.height, toHwnd(parent), nullptr,
                              GetModuleHandleW(nullptr), &context);
  return toHandle(hwnd);
}

void WindowSystemWin32::destroyWindow(WindowHandle window) {
  DestroyWindow(toHwnd(window));
}

bool WindowSystemWin32::showWindow(WindowHandle window, int command) {
  return ShowWindow(toHwnd(window), command) != FALSE;
}

void WindowSystemWin32::setWindowPosition(WindowHandle window, Point position, Size size,
                                          std::uint32_t flags) {
  // kKeepSize and kKeepPosition have the values of SWP_NOSIZE and SWP_NOMOVE.
  SetWindowPos(toHwnd(window), HWND_TOP, position.x, position.y, size.width, size.height,
               flags & (SWP_NOSIZE | SWP_NOMOVE));
}

Rect WindowSystemWin32::windowRect(WindowHandle window) {
  RECT rect{};
  GetWindowRect(toHwnd(window), &rect);
  return toRect(rect);
}

Rect WindowSystemWin32::clientRect(WindowHandle window) {
  RECT rect{};
  GetClientRect(toHwnd(window), &rect);
  return toRect(rect);
}

Point WindowSystemWin32::screenToClient(WindowHandle window, Point screen) {
  POINT point{screen.x, screen.y};
  ScreenToClient(toHwnd(window), &point);
  return {point.x, point.y};
}

void WindowSystemWin32::invalidate(WindowHandle window, bool erase) {
  RedrawWindow(toHwnd(window), nullptr, nullptr,
               RDW_INVALIDATE | RDW_ALLCHILDREN | (erase ? RDW_ERASE : 0));
}

void WindowSystemWin32::update(WindowHandle window) {
  RedrawWindow(toHwnd(window), nullptr, nullptr, RDW_UPDATENOW | RDW_ALLCHILDREN);
}

// Painting through the system's invalidation costs Wine (the program's second home) five
// round trips to its server per window: finding the window to paint, its update region, its
// visible region, hiding and showing the caret. Drawing on the window's own device context
// costs one, for the visible region. What is drawn is the same: the window's own paint, on its
// class colour where erasing was asked.
void WindowSystemWin32::repaintNow(WindowHandle, std::span<const Repaint> windows) {
  for (const Repaint& repaint : windows) {
    HWND hwnd = toHwnd(repaint.window);
    if (!IsWindowVisible(hwnd)) {
      continue;  // painted in full when it shows
    }
    HDC context = GetDC(hwnd);
    if (context == nullptr) {
      continue;
    }
    if (repaint.erase) {
      RECT area{};
      GetClientRect(hwnd, &area);
      FillRect(context, &area,
               reinterpret_cast<HBRUSH>(GetClassLongPtrW(hwnd, GCLP_HBRBACKGROUND)));
    }
    directPaint_.emplace(repaint.window, context);
    windowThunk(hwnd, WM_PAINT, 0, 0);
    directPaint_.reset();
    ReleaseDC(hwnd, context);
  }
}

Canvas& WindowSystemWin32::beginPaint(WindowHandle window) {
  auto& paint = paints_[window];
  if (paint == nullptr) {
    if (directPaint_ && directPaint_->first == window) {
      paint =
          std::make_unique<Paint>(toHwnd(window), static_cast<HDC>(directPaint_->second), *fonts_);
    } else {
      paint = std::make_unique<Paint>(toHwnd(window), *fonts_);
    }
  }
  return paint->canvas;
}

void WindowSystemWin32::endPaint(WindowHandle window) {
  const auto found = paints_.find(window);
  if (found == paints_.end()) {
    return;
  }
  if (found->second->begun) {
    EndPaint(found->second->window, &found->second->paint);
  }
  paints_.erase(found);
}

void WindowSystemWin32::postMessage(WindowHandle window, std::uint32_t message, WParam wParam,
                                    LParam lParam) {
  PostMessageW(toHwnd(window), message, wParam, lParam);
}

bool WindowSystemWin32::peekMessage(WindowMessage& message) {
  MSG msg{};
  if (!PeekMessageW(&msg, nullptr, 0, 0, PM_NOREMOVE)) {
    return false;
  }
  message = toMessage(msg);
  return true;
}

bool WindowSystemWin32::getMessage(WindowMessage& message) {
  MSG msg{};
  const BOOL result = GetMessageW(&msg, nullptr, 0, 0);
  message = toMessage(msg);
  return result > 0;
}

// How often a run of short waits looks at the queue, in milliseconds. Under Wine every look is
// a round trip to its server (two with the wait), and a loop that waits a millisecond at a time
// would make hundreds a second; a message now waits at most this long, which nobody sees.
constexpr std::int64_t kMessageLookPeriodMs = 10;

bool WindowSystemWin32::waitMessageFor(int milliseconds) {
  const std::int64_t nowMs = SleeperWin32::counterMilliseconds();
  if (milliseconds < kMessageLookPeriodMs && lastLookMs_ &&
      nowMs - *lastLookMs_ < kMessageLookPeriodMs) {
    wake_.waitShort(milliseconds);
    return false;
  }
  lastLookMs_ = nowMs;
  HANDLE wake = wake_.handle();
  const DWORD handles = wake != nullptr ? 1 : 0;
  // Input already in the queue ends the wait too, not only input that came since the last look.
  const DWORD woke = MsgWaitForMultipleObjectsEx(
      handles, &wake, wake_.takeBack() ? 0 : static_cast<DWORD>(milliseconds), QS_ALLINPUT,
      MWMO_INPUTAVAILABLE);
  if (woke == WAIT_OBJECT_0 && handles == 1) {
    wake_.takeBack();
  }
  return woke == WAIT_OBJECT_0 + handles;
}

WindowSystemWin32::WakeEvent::WakeEvent() : event_(CreateEventW(nullptr, FALSE, FALSE, nullptr)) {
  if (event_ == nullptr) {
    reportWin32Failure("cannot create the wake-up event", GetLastError());
  }
}

WindowSystemWin32::WakeEvent::~WakeEvent() {
  if (event_ != nullptr) {
    CloseHandle(event_);
  }
}

void WindowSystemWin32::WakeEvent::raise() {
  raised_.store(1);
  WakeByAddressSingle(&raised_);
  if (event_ != nullptr) {
    SetEvent(event_);
  }
}

// On the flag's address: a futex under Wine, no round trip to its server.
void WindowSystemWin32::WakeEvent::waitShort(int milliseconds) {
  if (takeBack()) {
    return;
  }
  long notRaised = 0;
  WaitOnAddress(&raised_, &notRaised, sizeof notRaised, static_cast<DWORD>(milliseconds));
  takeBack();
}

// The flag first: a raise after it stays in the flag even when its event is reset here.
bool WindowSystemWin32::WakeEvent::takeBack() {
  if (raised_.exchange(0) == 0) {
    return false;
  }
  if (event_ != nullptr) {
    ResetEvent(event_);
  }
  return true;
}

LResult WindowSystemWin32::dispatchMessage(const WindowMessage& message) {
  MSG msg{};
  msg.hwnd = toHwnd(message.window);
  msg.message = message.id;
  msg.wParam = message.wParam;
  msg.lParam = message.lParam;
  // Key messages also give their character messages.
  TranslateMessage(&msg);
  return DispatchMessageW(&msg);
}

LResult WindowSystemWin32::sendMessage(WindowHandle window, std::uint32_t message, WParam wParam,
                                       LParam lParam) {
  return SendMessageW(toHwnd(window), message, wParam, lParam);
}

void WindowSystemWin32::postQuit(int exitCode) {
  PostQuitMessage(exitCode);
}

LResult WindowSystemWin32::defaultProcedure(WindowHandle window, std::uint32_t message,
                                            WParam wParam, LParam lParam) {
  // The creation message's lParam is our CreationRecord here, not the system's record.
  if (message == WM_CREATE) {
    return 0;
  }
  return DefWindowProcW(toHwnd(window), message, wParam, lParam);
}

WindowHandle WindowSystemWin32::setCapture(WindowHandle window) {
  return toHandle(SetCapture(toHwnd(window)));
}

void WindowSystemWin32::releaseCapture() {
  ReleaseCapture();
}

Point WindowSystemWin32::cursorPosition() {
  POINT point{};
  GetCursorPos(&point);
  return {point.x, point.y};
}

bool WindowSystemWin32::isKeyDown(std::uint32_t virtualKey) {
  return GetKeyState(static_cast<int>(virtualKey)) < 0;
}

Size WindowSystemWin32::screenSize() {
  return {GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)};
}

void WindowSystemWin32::setUserData(WindowHandle window, void* data) {
  SetWindowLongPtrW(toHwnd(window), GWLP_USERDATA, reinterpret_cast<LONG_PTR>(data));
}

void* WindowSystemWin32::userData(WindowHandle window) {
  return reinterpret_cast<void*>(GetWindowLongPtrW(toHwnd(window), GWLP_USERDATA));
}
