#include "ui/ui_sub_window.h"

#include "ui/widget_window.h"

WindowHandle createWidgetWindow(WindowSystem& system, std::string_view name, WindowHandle parent,
                                Size size, UI_Window& object) {
  system.registerClass({name, UI_Window::windowProcedure, 0, kCursorArrow, kWidgetBackground});
  const WindowHandle window =
      system.createWindow(name, name, kWidgetStyle, {0, 0}, size, parent, &object);
  system.showWindow(window, kShowShow);
  return window;
}

void UI_SubWindow::drawString(Canvas& canvas, int height, Color background, Color foreground, int x,
                              int y, std::string_view text, std::size_t count, bool rightAligned) {
  const TextFont font{kFontFace, height};
  // The whole text decides where a right-aligned string starts, however much of it is drawn;
  // a text wider than the client area starts left of it and loses its beginning.
  if (rightAligned) {
    x = system->clientRect(handle).right - canvas.textWidth(font, text);
  }
  canvas.drawText({x, y}, font, text.substr(0, count), foreground, background);
}
