#pragma once

#include <string_view>

// Where a program of the windows subsystem writes what a console program would print: a GUI
// program gets no console of its own, so its standard output reaches a command prompt only when
// redirected. `text` (UTF-8) goes to the standard output, or the standard error when `toError`,
// when that is a file, a pipe or a console; otherwise to the console of the program that started
// this one, when it has one. Nothing happens when there is neither (started from the desktop).
void writeToConsole(std::string_view text, bool toError);
