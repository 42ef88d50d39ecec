#include "platform/x11/x11_display.h"

#include <X11/XKBlib.h>
#include <poll.h>

#include <algorithm>
#include <cerrno>
#include <utility>
#include <vector>

#include "platform/x11/x11_report.h"
#include "platform/x11/x11_surface.h"

namespace {

bool isUserInput(const XEvent& event, Atom protocols) {
  switch (event.type) {
    case KeyPress:
    case KeyRelease:
    case ButtonPress:
    case ButtonRelease:
    case MotionNotify:
      return true;
    case ClientMessage:
      return event.xclient.message_type == protocols;
    default:
      return false;
  }
}

// The shift that moves an 8-bit channel to the top of `mask`.
int channelShift(unsigned long mask) {
  int shift = 0;
  while (mask > 0xFF) {
    mask >>= 1;
    ++shift;
  }
  return shift;
}

}  // namespace

std::unique_ptr<DisplayX11> DisplayX11::open(const char* name) {
  installX11ErrorHandlers();
  Display* display = XOpenDisplay(name);
  if (display == nullptr) {
    reportX11("cannot open display");
    return nullptr;
  }
  return std::unique_ptr<DisplayX11>(new DisplayX11(display));
}

DisplayX11::DisplayX11(Display* display)
    : display_(display),
      screen_(DefaultScreen(display)),
      root_(RootWindow(display, screen_)),
      fonts_(std::make_unique<FontsX11>(display, screen_)),
      serverWatch_(display) {
  // A held key repeats as presses alone, as on Windows, not as release-press pairs.
  XkbSetDetectableAutoRepeat(display_, True, nullptr);
  // The tray's MANAGER announcement goes to the root window's structure listeners; the window
  // manager tells which window is active in a property of the root.
  XSelectInput(display_, root_, StructureNotifyMask | PropertyChangeMask);
}

DisplayX11::~DisplayX11() {
  fonts_.reset();
  XCloseDisplay(display_);
}

Atom DisplayX11::atom(const char* name) {
  const auto found = atoms_.find(name);
  if (found != atoms_.end()) {
    return found->second;
  }
  const Atom atom = XInternAtom(display_, name, False);
  atoms_.emplace(name, atom);
  return atom;
}

void DisplayX11::sendClientMessage(Window destination, Window window, const char* type,
                                   std::initializer_list<long> data, long eventMask) {
  XEvent message{};
  message.xclient.type = ClientMessage;
  message.xclient.window = window;
  message.xclient.message_type = atom(type);
  message.xclient.format = 32;
  std::copy_n(data.begin(), std::min<std::size_t>(data.size(), 5), message.xclient.data.l);
  XSendEvent(display_, destination, False, eventMask, &message);
}

unsigned long DisplayX11::pixelOf(Color color) const {
  const Visual* visual = DefaultVisual(display_, screen_);
  const unsigned long red = color & 0xFF;
  const unsigned long green = (color >> 8) & 0xFF;
  const unsigned long blue = (color >> 16) & 0xFF;
  return ((red << channelShift(visual->red_mask)) & visual->red_mask) |
         ((green << channelShift(visual->green_mask)) & visual->green_mask) |
         ((blue << channelShift(visual->blue_mask)) & visual->blue_mask);
}

void DisplayX11::watch(Window window, EventTargetX11& target) {
  targets_[window] = &target;
}

void DisplayX11::unwatch(Window window) {
  targets_.erase(window);
}

void DisplayX11::runModal(EventTargetX11& target, const std::function<bool()>& finished) {
  EventTargetX11* const outer = modal_;
  modal_ = &target;
  pollEvents();
  // The program's own passes go on; a request to end closes the modal window as if dismissed.
  ModalWork* const work = windows_ != nullptr ? &windows_->modalWork() : nullptr;
  while (!finished() && (work == nullptr || !work->endPending())) {
    waitForEventsFor(work != nullptr ? work->runPass() : -1);
  }
  modal_ = outer;
}

bool DisplayX11::waitForEventsFor(int milliseconds) {
  // Events that came in with an earlier reply or flush wait in the queue, where poll cannot see
  // them; reading the queue first also sends what is buffered.
  if (queuedEvents() > 0) {
    pollEvents();
    return true;
  }
  std::vector<pollfd> sources{{ConnectionNumber(display_), POLLIN, 0}};
  for (const auto& [descriptor, action] : descriptors_) {
    sources.push_back({descriptor, POLLIN, 0});
  }
  sources.push_back({wake_.descriptor(), POLLIN, 0});
  int ready = 0;
  do {
    ready = ::poll(sources.data(), sources.size(), milliseconds);
  } while (ready < 0 && errno == EINTR);
  // The wake signal only ends the wait; X events and watched descriptors are delivered. What
  // the connection brought may be only the answer to the server watch's question.
  if ((sources.back().revents & POLLIN) != 0) {
    wake_.clear();
  }
  bool delivered = sources.front().revents != 0 && deliverEvents() > 0;
  for (auto source = sources.begin() + 1; source + 1 != sources.end(); ++source) {
    // An action may stop the watch of another descriptor.
    const auto found = descriptors_.find(source->fd);
    if (source->revents != 0 && found != descriptors_.end()) {
      const std::function<void()> action = found->second;
      action();
      delivered = true;
    }
  }
  return delivered;
}

void DisplayX11::pollEventsWithoutInput() {
  const bool outer = inputBlocked_;
  inputBlocked_ = true;
  // Without waiting: the requests from outside (signals, a second start) are served too.
  waitForEventsFor(0);
  inputBlocked_ = outer;
}

void DisplayX11::watchDescriptor(int descriptor, std::function<void()> onReadable) {
  descriptors_[descriptor] = std::move(onReadable);
}

void DisplayX11::unwatchDescriptor(int descriptor) {
  descriptors_.erase(descriptor);
}

Size DisplayX11::screenSize() {
  return {DisplayWidth(display_, screen_), DisplayHeight(display_, screen_)};
}

std::unique_ptr<DisplaySurface> DisplayX11::createSurface(WindowHandle window,
                                                          const SurfaceSetup& setup) {
  return std::make_unique<SurfaceX11>(*this, window, setup);
}

void DisplayX11::setNativeWindow(WindowHandle window, Window xWindow) {
  if (xWindow == None) {
    nativeWindows_.erase(window);
  } else {
    nativeWindows_[window] = xWindow;
  }
}

Window DisplayX11::nativeWindowOf(WindowHandle window) const {
  const auto found = nativeWindows_.find(window);
  return found == nativeWindows_.end() ? None : found->second;
}

void DisplayX11::pollEvents() {
  deliverEvents();
}

// Our requests are flushed first (while the server keeps up), so drawing and injected input reach
// the server even when no event comes back; what the server has sent is read without waiting.
// Watched descriptors are served by the waits, which every pass of the loop ends with.
int DisplayX11::deliverEvents() {
  int delivered = 0;
  for (; queuedEvents() > 0; ++delivered) {
    XEvent event;
    XNextEvent(display_, &event);
    dispatch(event);
  }
  return delivered;
}

// Also sends our buffered requests, unless the server does not keep up: then they wait in Xlib's
// buffer, since writing into a full socket would block until the server runs on.
int DisplayX11::queuedEvents() {
  return XEventsQueued(display_, serverWatch_.keepsUp() ? QueuedAfterFlush : QueuedAfterReading);
}

void DisplayX11::waitForEvents() {
  waitForEventsFor(-1);
}

void DisplayX11::dispatch(const XEvent& event) {
  if (event.type == PropertyNotify && event.xany.window == root_) {
    if (rootPropertyTarget_ != nullptr) {
      rootPropertyTarget_->handleEvent(event);
    }
    return;
  }
  const auto found = targets_.find(event.xany.window);
  if (found == targets_.end()) {
    return;
  }
  EventTargetX11* target = found->second;
  if ((inputBlocked_ || (modal_ != nullptr && target != modal_)) &&
      isUserInput(event, atom("WM_PROTOCOLS"))) {
    return;
  }
  target->handleEvent(event);
}
