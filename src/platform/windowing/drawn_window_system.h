#pragma once

#include <bitset>
#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/window_system.h"
#include "platform/windowing/display_backend.h"
#include "platform/windowing/memory_canvas.h"

enum class PointerButton { left, right };

// The window system of the Linux program, in which the program draws its own windows: the window
// tree, the message queue and the painting rules live here, in portable C++, and a DisplayBackend
// only shows the pixels of the top-level windows and reports input through the input calls
// below. On the desktop the backend is DisplayX11; in tests it is DisplayFake, its peer. (The
// Windows program uses the system's own window system instead.) Update state is kept per whole
// window, not per region.
class DrawnWindowSystem final : public WindowSystem {
 public:
  // A top-level window with a caption has this frame around its client area, in pixels.
  static constexpr int kFrameSide = 3;
  static constexpr int kFrameTop = 26;
  static constexpr int kFrameBottom = 3;

  explicit DrawnWindowSystem(DisplayBackend& display);
  ~DrawnWindowSystem() override;

  bool registerClass(const WindowClass& windowClass) override;
  WindowHandle createWindow(std::string_view className, std::string_view title, std::uint32_t style,
                            Point position, Size size, WindowHandle parent,
                            void* creationParameter) override;
  void destroyWindow(WindowHandle window) override;
  bool showWindow(WindowHandle window, int command) override;
  void setWindowPosition(WindowHandle window, Point position, Size size,
                         std::uint32_t flags) override;
  Rect windowRect(WindowHandle window) override;
  Rect clientRect(WindowHandle window) override;
  Point screenToClient(WindowHandle window, Point screen) override;

  void invalidate(WindowHandle window, bool erase) override;
  void update(WindowHandle window) override;
  Canvas& beginPaint(WindowHandle window) override;
  void endPaint(WindowHandle window) override;

  void postMessage(WindowHandle window, std::uint32_t message, WParam wParam,
                   LParam lParam) override;
  bool peekMessage(WindowMessage& message) override;
  bool getMessage(WindowMessage& message) override;
  bool waitMessageFor(int milliseconds) override;
  WakeSignal& wakeSignal() override { return display_.wakeSignal(); }
  LResult dispatchMessage(const WindowMessage& message) override;
  LResult sendMessage(WindowHandle window, std::uint32_t message, WParam wParam,
                      LParam lParam) override;
  void postQuit(int exitCode) override;
  LResult defaultProcedure(WindowHandle window, std::uint32_t message, WParam wParam,
                           LParam lParam) override;

  WindowHandle setCapture(WindowHandle window) override;
  void releaseCapture() override;
  Point cursorPosition() override;
  bool isKeyDown(std::uint32_t virtualKey) override;
  Size screenSize() override;

  void setUserData(WindowHandle window, void* data) override;
  void* userData(WindowHandle window) override;

  // Input from the display. Pointer positions are in screen coordinates; each pointer event is
  // queued for the window under the pointer (the deepest shown child there) or for the capture
  // window, with its client coordinates in the two 16-bit halves of lParam.
  void pointerMoved(Point screen);
  void pointerPressed(Point screen, PointerButton button);
  void pointerReleased(Point screen, PointerButton button);
  // Keys (virtual-key codes) are queued for the top-level window that has the keyboard.
  void keyPressed(WindowHandle topLevel, std::uint32_t virtualKey);
  void keyReleased(WindowHandle topLevel, std::uint32_t virtualKey);
  // The user asked to close the window (its close box): the close message is queued.
  void closeRequested(WindowHandle topLevel);
  // The display lost the window's pixels: the whole window is painted again, erased first.
  void exposed(WindowHandle topLevel);
  // The user minimised or restored the window: the size message is sent before these return.
  void minimized(WindowHandle topLevel);
  void restored(WindowHandle topLevel);
  // The display put the window's client area at `clientOrigin` (screen coordinates), e.g. where
  // a window manager placed it. No message is sent.
  void clientMoved(WindowHandle topLevel, Point clientOrigin);

 private:
  struct ClassRecord {
    std::string name;
    WindowProcedure procedure = nullptr;
    int icon = 0;
    int cursor = 0;
    Color background = 0;
  };

  struct WindowRecord {
    const ClassRecord* windowClass = nullptr;
    std::uint32_t style = 0;
    WindowHandle parent = kNoWindow;
    std::vector<WindowHandle> children;  // bottom to top
    Point position;                      // outer top-left: screen, or the parent's client area
    Size size;                           // outer size
    bool visible = false;
    bool minimized = false;
    bool sizeSent = false;  // the size message of the first showing went out
    bool needsPaint = false;
    bool needsErase = false;
    bool destroying = false;
    void* userData = nullptr;
    std::unique_ptr<DisplaySurface> surface;  // top-level windows only
    std::unique_ptr<CanvasMemory> canvas;     // during a paint
  };

  enum class Source { none, queue, quit, paint };

  WindowRecord* find(WindowHandle window);
  WindowRecord& topLevelOf(WindowRecord& record);
  Rect frameInsets(const WindowRecord& record) const;
  Size clientSize(const WindowRecord& record) const;
  Point clientOriginOnScreen(WindowRecord& record);
  Point clientOriginOnSurface(WindowRecord& record);
  bool isShowing(WindowRecord& record);
  Rect visibleClip(WindowRecord& record);
  std::vector<WindowHandle>& siblingsOf(const WindowRecord& record);
  void collectSubtree(WindowHandle window, std::vector<WindowHandle>& out);
  void markInvalid(WindowHandle window, bool erase);
  WindowHandle findWindowNeedingPaint(const std::vector<WindowHandle>& windows);
  Source nextMessage(WindowMessage& message);
  WindowHandle hitTest(Point screen);
  void queuePointer(std::uint32_t message, Point screen);
  void sendSize(WindowHandle window, WParam sizeType);
  void updateSurfaceFrame(WindowHandle window);

  DisplayBackend& display_;
  std::map<std::string, ClassRecord, std::less<>> classes_;
  std::map<WindowHandle, WindowRecord> windows_;
  std::vector<WindowHandle> topLevels_;  // bottom to top
  std::uintptr_t nextHandle_ = 1;
  std::deque<WindowMessage> queue_;
  bool quitPending_ = false;
  int quitCode_ = 0;
  // Windows whose needsPaint is set, so that a pass with nothing to paint does not walk the tree.
  std::size_t windowsNeedingPaint_ = 0;
  WindowHandle capture_ = kNoWindow;
  Point cursor_;
  WParam buttons_ = 0;
  std::bitset<256> keysFed_;   // as the display reported them
  std::bitset<256> keysRead_;  // as of the last key message taken from the queue
  CanvasMemory noCanvas_{nullptr, DrawTarget{}};
};
