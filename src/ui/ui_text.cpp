#include "ui/ui_text.h"

#include "ui/widget_window.h"

void UI_Text::createText(WindowSystem& system, std::int32_t id, std::string_view text,
                         WindowHandle notifyWindow, WindowHandle parent, int width, int height) {
  this->system = &system;
  this->id = id;
  backColor = kWidgetBackground;
  this->text = text;
  fontHeight = height;
  this->notifyWindow = notifyWindow;
  handle = createWidgetWindow(system, this->text, parent, {width, height}, *this);
}

// Only the character cells are painted; the rest keeps the erased class colour or the earlier
// paint.
void UI_Text::onPaint() {
  Canvas& canvas = system->beginPaint(handle);
  drawString(canvas, fontHeight, backColor, textColor, 0, 0, text, text.size(), alignRight);
  system->endPaint(handle);
}
