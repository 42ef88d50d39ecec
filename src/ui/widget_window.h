#pragma once

#include <string_view>

#include "platform/window_messages.h"
#include "platform/window_system.h"
#include "ui/ui_window.h"

// What the toolkit's child windows share; not part of the toolkit's interface.

// Clipped against their siblings and their own children, shown as they are created.
inline constexpr std::uint32_t kWidgetStyle =
    kStyleChild | kStyleVisible | kStyleClipSiblings | kStyleClipChildren;
static_assert(kWidgetStyle == 0x56000000);

// The class colour of buttons and texts, and their backColor until they first paint.
inline constexpr Color kWidgetBackground = 0x191919;

// Registers the widget class `name` (no icon, the arrow cursor, kWidgetBackground) unless that
// name is taken, then creates a shown window of that class and title at (0, 0) in `parent`,
// `size` outer pixels, bound to `object`. Returns the window, or kNoWindow.
WindowHandle createWidgetWindow(WindowSystem& system, std::string_view name, WindowHandle parent,
                                Size size, UI_Window& object);
