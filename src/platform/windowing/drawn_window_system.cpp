/*
 * Implements the window system on top of a DisplayBackend by keeping its own tree of window
 * records, a message queue, paint flags, pointer capture and key state; only top-level windows get
 * a display surface. The display reports input through pointerMoved, keyPressed and the other
 * input calls while pollEvents or waitForEvents runs, and these turn it into queued messages aimed
 * by capture or hit test. Paint messages are never queued: nextMessage makes one from the
 * needsPaint flags, which windowsNeedingPaint_ counts, once no posted message or quit waits.
 * beginPaint and endPaint draw through a CanvasMemory onto the top-level surface, with origin and
 * clip worked out from the parent chain. Many calls send messages at once into procedures that may
 * destroy windows, so records are looked up again after each send.
 */
#include "platform/windowing/drawn_window_system.h"

#include <algorithm>
#include <cassert>

#include "platform/window_messages.h"

namespace {

// Key messages carry a repeat count of 1; bit 30 tells that the key was down before, bit 31 that
// it is being released.
constexpr LParam kKeyRepeatOnce = 1;
// Together these make up a key message's lParam: a first press gets 1, a repeated press 1 |
// kKeyWasDown, and a release all three bits.
constexpr LParam kKeyWasDown = LParam{1} << 30;
constexpr LParam kKeyReleasing = LParam{1} << 31;

// Gives the button's bit in buttons_, the mask that pointer messages carry as wParam; any button
// other than left maps to the right-button bit.
WParam buttonFlag(PointerButton button) {
  return button == PointerButton::left ? kMouseKeyLeft : kMouseKeyRight;
}

}  // namespace

// Only a reference is kept, so the display must outlive this window system.
DrawnWindowSystem::DrawnWindowSystem(DisplayBackend& display) : display_(display) {}

// Windows still alive at the end go without their destroy message, as at the end of a process.
DrawnWindowSystem::~DrawnWindowSystem() = default;

// The first registration wins: registering the same name twice returns true, then false. The name
// is copied into the record, so the caller's string_view need not outlive the call; windows later
// keep a pointer to the stored record.
bool DrawnWindowSystem::registerClass(const WindowClass& windowClass) {
  if (classes_.contains(windowClass.name)) {
    return false;
  }
  classes_.emplace(std::string(windowClass.name),
                   ClassRecord{std::string(windowClass.name), windowClass.procedure,
                               windowClass.icon, windowClass.cursor, windowClass.background});
  return true;
}

WindowHandle DrawnWindowSystem::createWindow(std::string_view className, std::string_view title,
                                             std::uint32_t style, Point position, Size size,
                                             WindowHandle parent, void* creationParameter) {
  const auto windowClass = classes_.find(className);
  if (windowClass == classes_.end() || (parent != kNoWindow && find(parent) == nullptr)) {
    return kNoWindow;
  }
  // Handles come from a counter, so a destroyed window's handle is not handed out again and stale
  // handles find no record.
  const WindowHandle handle{nextHandle_++};
  WindowRecord& record = windows_[handle];
  record.windowClass = &windowClass->second;
  record.style = style;
  record.parent = parent;
  record.position = position;
  record.size = size;
  // New windows go to the end of their sibling list, which hitTest and setWindowPosition treat as
  // the top.
  siblingsOf(record).push_back(handle);
  if (parent == kNoWindow) {
    // For a captioned top-level window at (100, 50) with size 300x200, the frame is {100, 50, 400,
    // 250} and the client area starts at (100 + kFrameSide, 50 + kFrameTop).
    const Point origin = clientOriginOnScreen(record);
    const Size client = clientSize(record);
    const SurfaceSetup setup{
        title,
        windowClass->second.icon,
        windowClass->second.cursor,
        windowClass->second.background,
        Rect{position.x, position.y, position.x + size.width, position.y + size.height},
        Rect{origin.x, origin.y, origin.x + client.width, origin.y + client.height}};
    record.surface = display_.createSurface(handle, setup);
  }

  // The record lives on this stack frame, so the procedure may read it only while handling the
  // creation message.
  CreationRecord creation{creationParameter};
  sendMessage(handle, kMessageCreate, 0, reinterpret_cast<LParam>(&creation));
  // The procedure may destroy the window while handling creation, and again during the first
  // showing's size message.
  if (find(handle) == nullptr) {
    return kNoWindow;
  }
  if ((style & kStyleVisible) != 0) {
    showWindow(handle, kShowShow);
  }
  return find(handle) == nullptr ? kNoWindow : handle;
}

void DrawnWindowSystem::destroyWindow(WindowHandle window) {
  WindowRecord* record = find(window);
  // The destroying flag stops a destroy handler from starting a second destruction of a window
  // already being torn down.
  if (record == nullptr || record->destroying) {
    return;
  }
  std::vector<WindowHandle> subtree;
  collectSubtree(window, subtree);
  for (WindowHandle handle : subtree) {
    windows_.at(handle).destroying = true;
  }
  // Parents hear of their end before their children, while the whole tree still exists.
  for (WindowHandle handle : subtree) {
    sendMessage(handle, kMessageDestroy, 0, 0);
  }

  // A destroy handler that destroyed an ancestor has already removed this whole tree.
  record = find(window);
  if (record == nullptr) {
    return;
  }
  // Read before erasing, since isShowing walks the parent chain.
  const bool wasShowing = isShowing(*record);
  const WindowHandle parent = record->parent;
  auto& siblings = siblingsOf(*record);
  siblings.erase(std::find(siblings.begin(), siblings.end(), window));
  for (WindowHandle handle : subtree) {
    if (capture_ == handle) {
      capture_ = kNoWindow;
    }
    // Keeps windowsNeedingPaint_ equal to the number of live records whose needsPaint is set.
    if (windows_.at(handle).needsPaint) {
      --windowsNeedingPaint_;
    }
    windows_.erase(handle);
  }
  // What the window covered shows its parent again.
  if (wasShowing && parent != kNoWindow) {
    markInvalid(parent, true);
  }
}

bool DrawnWindowSystem::showWindow(WindowHandle window, int command) {
  WindowRecord* record = find(window);
  if (record == nullptr) {
    return false;
  }
  const bool wasVisible = record->visible;
  // Hiding a child makes its parent's subtree repaint where the child was; hiding a top-level
  // window only hides its surface.
  if (command == kShowHide) {
    if (wasVisible) {
      const bool wasShowing = isShowing(*record);
      record->visible = false;
      if (record->surface) {
        record->surface->setVisible(false);
      } else if (wasShowing) {
        markInvalid(record->parent, true);
      }
    }
    return wasVisible;
  }
  // Showing a window that is already visible neither invalidates it nor tells the surface again.
  if (!wasVisible) {
    record->visible = true;
    if (record->surface) {
      record->surface->setVisible(true);
    }
    markInvalid(window, true);
  }
  // The size message goes only with the first showing, even when the window was created hidden and
  // shown later.
  if (!record->sizeSent) {
    record->sizeSent = true;
    sendSize(window, kSizeRestored);
  }
  return wasVisible;
}

void DrawnWindowSystem::setWindowPosition(WindowHandle window, Point position, Size size,
                                          std::uint32_t flags) {
  WindowRecord* record = find(window);
  if (record == nullptr) {
    return;
  }
  const bool wasShowing = isShowing(*record);
  if ((flags & kKeepPosition) == 0) {
    record->position = position;
  }
  // A size equal to the current one counts as no resize, so no size message is sent and a
  // top-level window is not invalidated.
  const bool resized = (flags & kKeepSize) == 0 && size != record->size;
  if (resized) {
    record->size = size;
  }
  // The window always moves to the top of its siblings, even when both keep flags are set.
  auto& siblings = siblingsOf(*record);
  siblings.erase(std::find(siblings.begin(), siblings.end(), window));
  siblings.push_back(window);

  if (record->surface) {
    updateSurfaceFrame(window);
    if (resized) {
      markInvalid(window, true);
    }
  } else if (wasShowing) {
    // The parent shows again where the child was and the child repaints where it is now.
    markInvalid(record->parent, true);
  }
  if (resized) {
    sendSize(window, record->minimized ? kSizeMinimized : kSizeRestored);
  }
}

Rect DrawnWindowSystem::windowRect(WindowHandle window) {
  WindowRecord* record = find(window);
  if (record == nullptr) {
    return {};
  }
  Point topLeft = record->position;
  if (record->parent != kNoWindow) {
    // The parent lookup cannot fail, because destroyWindow erases a window together with all its
    // descendants.
    const Point parentOrigin = clientOriginOnScreen(*find(record->parent));
    topLeft = {parentOrigin.x + topLeft.x, parentOrigin.y + topLeft.y};
  }
  return {topLeft.x, topLeft.y, topLeft.x + record->size.width, topLeft.y + record->size.height};
}

Rect DrawnWindowSystem::clientRect(WindowHandle window) {
  WindowRecord* record = find(window);
  if (record == nullptr) {
    return {};
  }
  const Size size = clientSize(*record);
  return {0, 0, size.width, size.height};
}

Point DrawnWindowSystem::screenToClient(WindowHandle window, Point screen) {
  WindowRecord* record = find(window);
  if (record == nullptr) {
    // An unknown window leaves the point unchanged.
    return screen;
  }
  const Point origin = clientOriginOnScreen(*record);
  return {screen.x - origin.x, screen.y - origin.y};
}

void DrawnWindowSystem::invalidate(WindowHandle window, bool erase) {
  markInvalid(window, erase);
}

void DrawnWindowSystem::update(WindowHandle window) {
  // When nothing needs painting or the display lags, the windows stay marked and the paints come
  // later through nextMessage.
  if (windowsNeedingPaint_ == 0 || !display_.keepsUp()) {
    return;
  }
  std::vector<WindowHandle> subtree;
  collectSubtree(window, subtree);
  // Each paint may change the tree, so every window is looked up again before it is painted.
  for (WindowHandle handle : subtree) {
    WindowRecord* record = find(handle);
    if (record != nullptr && record->needsPaint && isShowing(*record)) {
      sendMessage(handle, kMessagePaint, 0, 0);
    }
  }
}

Canvas& DrawnWindowSystem::beginPaint(WindowHandle window) {
  WindowRecord* record = find(window);
  if (record == nullptr) {
    // An unknown window gets noCanvas_, so the caller can still draw and call endPaint without
    // checking.
    return noCanvas_;
  }
  assert(!record->canvas && "beginPaint twice without endPaint");
  const DrawTarget target{window, clientOriginOnSurface(*record), visibleClip(*record)};
  DisplaySurface* surface = topLevelOf(*record).surface.get();
  record->canvas = std::make_unique<CanvasMemory>(surface, target);
  // The erase goes through the canvas, so it stays inside the visible clip like any other drawing.
  if (record->needsErase) {
    const Size size = clientSize(*record);
    record->canvas->fillRect({0, 0, size.width, size.height}, record->windowClass->background);
  }
  if (record->needsPaint) {
    record->needsPaint = false;
    --windowsNeedingPaint_;
  }
  record->needsErase = false;
  return *record->canvas;
}

void DrawnWindowSystem::endPaint(WindowHandle window) {
  WindowRecord* record = find(window);
  if (record == nullptr || !record->canvas) {
    return;
  }
  // A hidden window's clip is empty, so nothing is presented for it.
  const Rect area = record->canvas->target().clip;
  DisplaySurface* surface = topLevelOf(*record).surface.get();
  if (surface != nullptr && !area.empty()) {
    surface->present(area);
  }
  record->canvas.reset();
}

void DrawnWindowSystem::postMessage(WindowHandle window, std::uint32_t message, WParam wParam,
                                    LParam lParam) {
  // The window is not checked here; a message for a window that no longer exists is dropped by
  // sendMessage and returns 0.
  queue_.push_back({window, message, wParam, lParam});
}

bool DrawnWindowSystem::peekMessage(WindowMessage& message) {
  // Polling first turns the input gathered so far into queued messages before the queue is looked
  // at.
  display_.pollEvents();
  return nextMessage(message) != Source::none;
}

bool DrawnWindowSystem::getMessage(WindowMessage& message) {
  display_.pollEvents();
  Source source = nextMessage(message);
  while (source == Source::none) {
    display_.waitForEvents();
    source = nextMessage(message);
  }
  // A paint message is not removed here: it comes back until beginPaint clears the window's
  // needsPaint flag.
  if (source == Source::queue) {
    queue_.pop_front();
    // Key state changes when the message is taken, not when the display reports it, so isKeyDown
    // matches the message being handled.
    if ((message.id == kMessageKeyDown || message.id == kMessageKeyUp) &&
        message.wParam < keysRead_.size()) {
      keysRead_[message.wParam] = message.id == kMessageKeyDown;
    }
  } else if (source == Source::quit) {
    quitPending_ = false;
  }
  // Any message with the quit identifier, whether from postQuit or posted to the queue, makes this
  // return false.
  return message.id != kMessageQuit;
}

bool DrawnWindowSystem::waitMessageFor(int milliseconds) {
  display_.pollEvents();
  WindowMessage message;
  if (nextMessage(message) != Source::none) {
    return true;
  }
  // The wait ends early only through the display's own wake signal; a paint that is due counts as
  // a waiting message.
  display_.waitForEventsFor(milliseconds);
  return nextMessage(message) != Source::none;
}

LResult DrawnWindowSystem::dispatchMessage(const WindowMessage& message) {
  return sendMessage(message.window, message.id, message.wParam, message.lParam);
}

LResult DrawnWindowSystem::sendMessage(WindowHandle window, std::uint32_t message, WParam wParam,
                                       LParam lParam) {
  WindowRecord* record = find(window);
  if (record == nullptr || record->windowClass->procedure == nullptr) {
    return 0;
  }
  return record->windowClass->procedure(*this, window, message, wParam, lParam);
}

void DrawnWindowSystem::postQuit(int exitCode) {
  // Only one quit can be pending: a second call replaces the exit code, and quit is delivered only
  // once the queue is empty.
  quitPending_ = true;
  quitCode_ = exitCode;
}

LResult DrawnWindowSystem::defaultProcedure(WindowHandle window, std::uint32_t message, WParam,
                                            LParam) {
  if (message == kMessagePaint) {
    // An empty paint still clears needsPaint; without it, nextMessage would hand out the same
    // paint again and again.
    beginPaint(window);
    endPaint(window);
  } else if (message == kMessageClose) {
    destroyWindow(window);
  }
  return 0;
}

WindowHandle DrawnWindowSystem::setCapture(WindowHandle window) {
  const WindowHandle previous = capture_;
  // An unknown window leaves the capture as it is, but the previous holder is still returned.
  if (find(window) != nullptr) {
    capture_ = window;
  }
  return previous;
}

void DrawnWindowSystem::releaseCapture() {
  capture_ = kNoWindow;
}

Point DrawnWindowSystem::cursorPosition() {
  // This is the last position the display reported, not a fresh query.
  return cursor_;
}

bool DrawnWindowSystem::isKeyDown(std::uint32_t virtualKey) {
  return virtualKey < keysRead_.size() && keysRead_[virtualKey];
}

Size DrawnWindowSystem::screenSize() {
  return display_.screenSize();
}

void DrawnWindowSystem::setUserData(WindowHandle window, void* data) {
  if (WindowRecord* record = find(window)) {
    record->userData = data;
  }
}

void* DrawnWindowSystem::userData(WindowHandle window) {
  WindowRecord* record = find(window);
  return record == nullptr ? nullptr : record->userData;
}

void DrawnWindowSystem::pointerMoved(Point screen) {
  cursor_ = screen;
  queuePointer(kMessageMouseMove, screen);
}

void DrawnWindowSystem::pointerPressed(Point screen, PointerButton button) {
  cursor_ = screen;
  // The mask is updated before queuing, so wParam holds the buttons held after the event: pressing
  // left while right is held gives 0x3.
  buttons_ |= buttonFlag(button);
  queuePointer(button == PointerButton::left ? kMessageLeftButtonDown : kMessageRightButtonDown,
               screen);
}

void DrawnWindowSystem::pointerReleased(Point screen, PointerButton button) {
  cursor_ = screen;
  buttons_ &= ~buttonFlag(button);
  queuePointer(button == PointerButton::left ? kMessageLeftButtonUp : kMessageRightButtonUp,
               screen);
}

void DrawnWindowSystem::keyPressed(WindowHandle topLevel, std::uint32_t virtualKey) {
  if (find(topLevel) == nullptr || virtualKey >= keysFed_.size()) {
    return;
  }
  // keysFed_ follows what the display reports; pressing twice without a release gives lParam 1,
  // then 1 | kKeyWasDown.
  const LParam repeat = keysFed_[virtualKey] ? kKeyWasDown : 0;
  keysFed_[virtualKey] = true;
  postMessage(topLevel, kMessageKeyDown, virtualKey, kKeyRepeatOnce | repeat);
}

void DrawnWindowSystem::keyReleased(WindowHandle topLevel, std::uint32_t virtualKey) {
  if (find(topLevel) == nullptr || virtualKey >= keysFed_.size()) {
    return;
  }
  keysFed_[virtualKey] = false;
  postMessage(topLevel, kMessageKeyUp, virtualKey, kKeyRepeatOnce | kKeyWasDown | kKeyReleasing);
}

void DrawnWindowSystem::closeRequested(WindowHandle topLevel) {
  if (find(topLevel) != nullptr) {
    postMessage(topLevel, kMessageClose, 0, 0);
  }
}

void DrawnWindowSystem::exposed(WindowHandle topLevel) {
  // The whole top-level subtree repaints with its background erased.
  markInvalid(topLevel, true);
}

void DrawnWindowSystem::minimized(WindowHandle topLevel) {
  WindowRecord* record = find(topLevel);
  if (record == nullptr || record->minimized) {
    return;
  }
  record->minimized = true;
  // The size message of a minimised window reports a client size of 0 by 0.
  sendSize(topLevel, kSizeMinimized);
}

void DrawnWindowSystem::restored(WindowHandle topLevel) {
  WindowRecord* record = find(topLevel);
  if (record == nullptr || !record->minimized) {
    return;
  }
  record->minimized = false;
  markInvalid(topLevel, true);
  sendSize(topLevel, kSizeRestored);
}

void DrawnWindowSystem::clientMoved(WindowHandle topLevel, Point clientOrigin) {
  WindowRecord* record = find(topLevel);
  if (record == nullptr) {
    return;
  }
  // The display reports where the client area is, so the frame insets are taken away to get the
  // outer position; no message is sent and the surface is not told.
  const Rect insets = frameInsets(*record);
  record->position = {clientOrigin.x - insets.left, clientOrigin.y - insets.top};
}

DrawnWindowSystem::WindowRecord* DrawnWindowSystem::find(WindowHandle window) {
  const auto found = windows_.find(window);
  return found == windows_.end() ? nullptr : &found->second;
}

DrawnWindowSystem::WindowRecord& DrawnWindowSystem::topLevelOf(WindowRecord& record) {
  WindowRecord* current = &record;
  // Walks up the parents; the window found has no parent and owns the surface.
  while (current->parent != kNoWindow) {
    current = find(current->parent);
  }
  return *current;
}

// The frame widths on each side, as a rectangle of insets.
Rect DrawnWindowSystem::frameInsets(const WindowRecord& record) const {
  // Both caption bits must be set; a child window or a window without a caption has no frame and
  // zero insets.
  if (record.parent != kNoWindow || (record.style & kStyleCaption) != kStyleCaption) {
    return {};
  }
  return {kFrameSide, kFrameTop, kFrameSide, kFrameBottom};
}

Size DrawnWindowSystem::clientSize(const WindowRecord& record) const {
  const Rect insets = frameInsets(record);
  // Sizes are clamped at zero, so a frame wider than the window yields an empty client area
  // instead of a negative one.
  return {std::max(0, record.size.width - insets.left - insets.right),
          std::max(0, record.size.height - insets.top - insets.bottom)};
}

Point DrawnWindowSystem::clientOriginOnScreen(WindowRecord& record) {
  if (record.parent == kNoWindow) {
    const Rect insets = frameInsets(record);
    return {record.position.x + insets.left, record.position.y + insets.top};
  }
  const Point parentOrigin = clientOriginOnScreen(*find(record.parent));
  return {parentOrigin.x + record.position.x, parentOrigin.y + record.position.y};
}

Point DrawnWindowSystem::clientOriginOnSurface(WindowRecord& record) {
  if (record.parent == kNoWindow) {
    // Surfaces hold only the top-level client area, so its origin is (0, 0); a child at (10, 20)
    // inside a child at (5, 5) lands at (15, 25).
    return {0, 0};
  }
  const Point parentOrigin = clientOriginOnSurface(*find(record.parent));
  return {parentOrigin.x + record.position.x, parentOrigin.y + record.position.y};
}

// Shown means visible itself, inside shown ancestors, and not inside a minimised window.
bool DrawnWindowSystem::isShowing(WindowRecord& record) {
  if (!record.visible) {
    return false;
  }
  if (record.parent == kNoWindow) {
    return !record.minimized;
  }
  return isShowing(*find(record.parent));
}

// The part of the client area inside every ancestor's client area, on the surface; empty when
// the window is not shown. Siblings do not clip each other.
Rect DrawnWindowSystem::visibleClip(WindowRecord& record) {
  // Each ancestor's client rectangle, moved onto the surface, narrows the clip; a child reaching
  // past its parent is cut at the parent's edge.
  if (!isShowing(record)) {
    return {};
  }
  WindowRecord* current = &record;
  Rect clip{0, 0, clientSize(record).width, clientSize(record).height};
  clip = clip.offset(clientOriginOnSurface(record));
  while (current->parent != kNoWindow) {
    current = find(current->parent);
    const Size size = clientSize(*current);
    clip =
        clip.intersect(Rect{0, 0, size.width, size.height}.offset(clientOriginOnSurface(*current)));
  }
  return clip;
}

std::vector<WindowHandle>& DrawnWindowSystem::siblingsOf(const WindowRecord& record) {
  return record.parent == kNoWindow ? topLevels_ : find(record.parent)->children;
}

// The window and its descendants, parents before children, bottom siblings first.
void DrawnWindowSystem::collectSubtree(WindowHandle window, std::vector<WindowHandle>& out) {
  WindowRecord* record = find(window);
  if (record == nullptr) {
    return;
  }
  out.push_back(window);
  for (WindowHandle child : record->children) {
    collectSubtree(child, out);
  }
}

// Children are not clipped out of their parent's paint, so whatever repaints a window must
// repaint every window inside it too.
void DrawnWindowSystem::markInvalid(WindowHandle window, bool erase) {
  std::vector<WindowHandle> subtree;
  collectSubtree(window, subtree);
  for (WindowHandle handle : subtree) {
    WindowRecord& record = windows_.at(handle);
    if (!record.needsPaint) {
      record.needsPaint = true;
      ++windowsNeedingPaint_;
    }
    record.needsErase = record.needsErase || erase;
  }
}

WindowHandle DrawnWindowSystem::findWindowNeedingPaint(const std::vector<WindowHandle>& windows) {
  for (WindowHandle handle : windows) {
    WindowRecord& record = windows_.at(handle);
    // A hidden or minimised window is skipped together with its subtree, so its marked windows
    // wait until it shows again.
    if (!record.visible || record.minimized) {
      continue;
    }
    if (record.needsPaint) {
      return handle;
    }
    if (const WindowHandle inside = findWindowNeedingPaint(record.children); inside != kNoWindow) {
      return inside;
    }
  }
  return kNoWindow;
}

// The order is posted messages, then quit, then paints; the message is copied and left in place
// for the caller to take.
DrawnWindowSystem::Source DrawnWindowSystem::nextMessage(WindowMessage& message) {
  if (!queue_.empty()) {
    message = queue_.front();
    return Source::queue;
  }
  if (quitPending_) {
    message = {kNoWindow, kMessageQuit, static_cast<WParam>(quitCode_), 0};
    return Source::quit;
  }
  // A display that does not keep up gets no paint: the windows stay marked until it does.
  if (const WindowHandle window = windowsNeedingPaint_ == 0 || !display_.keepsUp()
                                      ? kNoWindow
                                      : findWindowNeedingPaint(topLevels_);
      window != kNoWindow) {
    message = {window, kMessagePaint, 0, 0};
    return Source::paint;
  }
  return Source::none;
}

// The deepest shown window whose client area holds the point; none over a frame or the desktop.
WindowHandle DrawnWindowSystem::hitTest(Point screen) {
  // The topmost top-level window under the point decides: if the point is on its frame, no window
  // below is tried.
  for (auto top = topLevels_.rbegin(); top != topLevels_.rend(); ++top) {
    WindowRecord& record = windows_.at(*top);
    if (!isShowing(record) || !windowRect(*top).contains(screen)) {
      continue;
    }
    const Size client = clientSize(record);
    Point local = screenToClient(*top, screen);
    if (!Rect{0, 0, client.width, client.height}.contains(local)) {
      return kNoWindow;
    }
    WindowHandle found = *top;
    for (bool descended = true; descended;) {
      descended = false;
      const auto& children = windows_.at(found).children;
      // Children are tried top first; the point is moved into each chosen child's client
      // coordinates as the search goes down, and invisible children are skipped.
      for (auto child = children.rbegin(); child != children.rend(); ++child) {
        const WindowRecord& inner = windows_.at(*child);
        const Rect area{inner.position.x, inner.position.y, inner.position.x + inner.size.width,
                        inner.position.y + inner.size.height};
        if (inner.visible && area.contains(local)) {
          found = *child;
          local = {local.x - inner.position.x, local.y - inner.position.y};
          descended = true;
          break;
        }
      }
    }
    return found;
  }
  return kNoWindow;
}

void DrawnWindowSystem::queuePointer(std::uint32_t message, Point screen) {
  // Capture takes precedence over the hit test, and a point over no window is dropped.
  const WindowHandle target = capture_ != kNoWindow ? capture_ : hitTest(screen);
  if (target == kNoWindow) {
    return;
  }
  const Point client = screenToClient(target, screen);
  // Client coordinates may be negative while captured; packWords keeps their low 16 bits, so -5 is
  // sent as 0xFFFB.
  postMessage(target, message, buttons_, packWords(client.x, client.y));
}

void DrawnWindowSystem::sendSize(WindowHandle window, WParam sizeType) {
  WindowRecord* record = find(window);
  if (record == nullptr) {
    return;
  }
  // A minimised window has no client area to report.
  const Size size = sizeType == kSizeMinimized ? Size{} : clientSize(*record);
  sendMessage(window, kMessageSize, sizeType, packWords(size.width, size.height));
}

void DrawnWindowSystem::updateSurfaceFrame(WindowHandle window) {
  WindowRecord& record = windows_.at(window);
  // Only called for windows with a surface, that is top-level ones; the surface gets the new outer
  // frame and client rectangle in screen coordinates.
  const Rect frame = windowRect(window);
  const Point origin = clientOriginOnScreen(record);
  const Size client = clientSize(record);
  record.surface->setFrame(frame,
                           {origin.x, origin.y, origin.x + client.width, origin.y + client.height});
}
