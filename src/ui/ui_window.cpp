#include "ui/ui_window.h"

#include "platform/virtual_keys.h"
#include "platform/window_messages.h"
#include "ui/widget_window.h"

namespace {

// The events the default mouse tracking reports, added to the window's id.
constexpr std::uint32_t kMovedFree = 0;
constexpr std::uint32_t kMovedLeft = 1;
constexpr std::uint32_t kMovedRight = 2;
constexpr std::uint32_t kMovedBoth = 3;
constexpr std::uint32_t kPressedLeft = 4;
constexpr std::uint32_t kPressedRight = 5;
constexpr std::uint32_t kReleasedLeft = 6;
constexpr std::uint32_t kReleasedRight = 7;
static_assert(kReleasedRight + 1 == kTrackingCommandCount);

// Reports tracking event k to the owner as a command; the id wraps within 16 bits, so a window
// whose id is -1 reports its first event as 0xFFFF.
void notifyOwner(WindowSystem& system, WindowHandle owner, std::int32_t id, std::uint32_t k) {
  const auto command = (static_cast<std::uint32_t>(id) + k) & 0xFFFF;
  system.sendMessage(owner, kMessageCommand, command, 0);
}

std::uint32_t lowOf(LParam lParam) {
  return lowWord(static_cast<std::uintptr_t>(lParam));
}
std::uint32_t highOf(LParam lParam) {
  return highWord(static_cast<std::uintptr_t>(lParam));
}

}  // namespace

LResult UI_Window::windowProcedure(WindowSystem& system, WindowHandle window, std::uint32_t message,
                                   WParam wParam, LParam lParam) {
  auto* object = static_cast<UI_Window*>(system.userData(window));
  if (object == nullptr) {
    // Only the creation message can bind a window, and only when it names an object.
    const auto* creation =
        message == kMessageCreate ? reinterpret_cast<const CreationRecord*>(lParam) : nullptr;
    if (creation == nullptr || creation->parameter == nullptr) {
      return system.defaultProcedure(window, message, wParam, lParam);
    }
    object = static_cast<UI_Window*>(creation->parameter);
    system.setUserData(window, object);
    if (object->system == nullptr) {
      object->system = &system;
    }
  }
  return object->handleMessage(window, message, wParam, lParam);
}

LResult UI_Window::handleMessage(WindowHandle window, std::uint32_t message, WParam wParam,
                                 LParam lParam) {
  switch (message) {
    case kMessageDestroy:
      // Any toolkit window ends the loop when it goes, a child as much as the main window.
      system->postQuit(0);
      break;
    case kMessageTrayNotify:
      onTrayNotify(wParam, lParam);
      break;
    case kMessageClose:
      onClose();
      break;
    case kMessageEnterIdle:
      onEnterIdle();
      break;
    case kMessageNotify:
      onNotify();
      break;
    case kMessageSize:
      onSize();
      break;
    case kMessageMove:
      onMove();
      break;
    case kMessagePaint:
      onPaint();
      break;
    case kMessageActivate:
      onActivate();
      break;
    case kMessageActivateApp:
      onActivateApp(wParam != 0 ? 1 : 0, 0);
      break;
    case kMessageMouseActivate:
      onMouseActivate(wParam, lowOf(lParam), highOf(lParam));
      break;
    case kMessageMouseWheel:
      onMouseWheel(wParam);
      break;
    case kMessageLeftButtonDoubleClick:
      onLButtonDblClk(wParam, lowOf(lParam), highOf(lParam));
      break;
    case kMessageLeftButtonDown:
      onLButtonDown(wParam, lowOf(lParam), highOf(lParam));
      break;
    case kMessageLeftButtonUp:
      onLButtonUp(wParam, lowOf(lParam), highOf(lParam));
      break;
    case kMessageRightButtonDown:
      onRButtonDown(wParam, lowOf(lParam), highOf(lParam));
      break;
    case kMessageRightButtonUp:
      onRButtonUp(wParam, lowOf(lParam), highOf(lParam));
      break;
    case kMessageMouseMove:
      onMouseMove(wParam, lowOf(lParam), highOf(lParam));
      break;
    case kMessageCommand:
      onCommand(wParam, lParam);
      break;
    case kMessageKeyDown:
      onKeyDown(wParam, lParam);
      // Escape also keeps the platform's own meaning.
      if (wParam == virtual_key::kEscape) {
        return system->defaultProcedure(window, message, wParam, lParam);
      }
      break;
    case kMessageKeyUp:
      onKeyUp(wParam, lParam);
      break;
    case kMessageChar:
      onChar(wParam, lParam);
      break;
    default:
      return system->defaultProcedure(window, message, wParam, lParam);
  }
  return 0;
}

void UI_Window::onTrayNotify(WParam, LParam) {}
void UI_Window::onClose() {}
void UI_Window::onSpareNotify() {}
void UI_Window::onEnterIdle() {}
void UI_Window::onNotify() {}
void UI_Window::onSize() {}
void UI_Window::onMove() {}

// Validates the window without drawing; the class colour shows where the platform erased.
void UI_Window::onPaint() {
  system->beginPaint(handle);
  system->endPaint(handle);
}

void UI_Window::onActivate() {}
void UI_Window::onSpareEvent() {}
void UI_Window::onActivateApp(int, int) {}
void UI_Window::onMouseActivate(WParam, std::uint32_t, std::uint32_t) {}
void UI_Window::onMouseWheel(WParam) {}
void UI_Window::onLButtonDblClk(WParam, std::uint32_t, std::uint32_t) {}

// The default mouse operations ignore the message's coordinates and read the cursor in screen
// coordinates, so a drag keeps its measure when the capture carries it outside the window.
void UI_Window::onLButtonDown(WParam, std::uint32_t, std::uint32_t) {
  const Point cursor = system->cursorPosition();
  leftHeld = true;
  anchorPos = cursor;
  system->setCapture(handle);
  if (!rightHeld) {
    cursorPos = cursor;
    notifyOwner(*system, owner, id, kPressedLeft);
  }
}

void UI_Window::onSpareMouse(WParam, std::uint32_t, std::uint32_t) {}

void UI_Window::onLButtonUp(WParam, std::uint32_t, std::uint32_t) {
  if (!leftHeld) {
    return;
  }
  // Either release ends the tracking of both buttons.
  leftHeld = false;
  rightHeld = false;
  system->releaseCapture();
  cursorPos = system->cursorPosition();
  notifyOwner(*system, owner, id, kReleasedLeft);
}

void UI_Window::onRButtonDown(WParam, std::uint32_t, std::uint32_t) {
  const Point cursor = system->cursorPosition();
  rightHeld = true;
  anchorPos = cursor;
  system->setCapture(handle);
  if (!leftHeld) {
    cursorPos = cursor;
    notifyOwner(*system, owner, id, kPressedRight);
  }
}

void UI_Window::onRButtonUp(WParam, std::uint32_t, std::uint32_t) {
  if (!rightHeld) {
    return;
  }
  // Either release ends the tracking of both buttons.
  leftHeld = false;
  rightHeld = false;
  system->releaseCapture();
  cursorPos = system->cursorPosition();
  notifyOwner(*system, owner, id, kReleasedRight);
}

void UI_Window::onMouseMove(WParam, std::uint32_t, std::uint32_t) {
  cursorPos = system->cursorPosition();
  if (leftHeld || rightHeld) {
    dragDelta = {cursorPos.x - anchorPos.x, cursorPos.y - anchorPos.y};
    anchorPos = cursorPos;
    if (leftHeld && rightHeld) {
      notifyOwner(*system, owner, id, kMovedBoth);
      return;
    }
  }
  notifyOwner(*system, owner, id, leftHeld ? kMovedLeft : rightHeld ? kMovedRight : kMovedFree);
}

void UI_Window::onCommand(WParam, LParam) {}
void UI_Window::onKeyDown(WParam, LParam) {}
void UI_Window::onKeyUp(WParam, LParam) {}
void UI_Window::onChar(WParam, LParam) {}

void UI_Window::create(WindowSystem& system, int icon, int cursor, Color backgroundColor,
                       std::string_view className, std::string_view title, std::uint32_t style,
                       int x, int y, int width, int height) {
  this->system = &system;
  // A taken name keeps its first class, which is what every window of that name uses.
  system.registerClass({className, windowProcedure, icon, cursor, backgroundColor});
  backColor = backgroundColor;
  handle = system.createWindow(className, title, style, {x, y}, {width, height}, kNoWindow,
                               static_cast<UI_Window*>(this));
  owner = handle;
  system.showWindow(handle, kShowHide);
}

void UI_Window::createChild(WindowSystem& system, std::int32_t id, Color backgroundColor,
                            std::string_view className, WindowHandle notify, WindowHandle parent,
                            int x, int y, int width, int height) {
  this->system = &system;
  this->id = id;
  owner = notify;
  backColor = backgroundColor;
  system.registerClass({className, windowProcedure, 0, kCursorArrow, backgroundColor});
  handle = system.createWindow(className, className, kWidgetStyle, {x, y}, {width, height}, parent,
                               static_cast<UI_Window*>(this));
  system.showWindow(handle, kShowHide);
}
