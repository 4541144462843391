// The console's text on the graphics screen (console.cpp), for the platform's
// own messages.
#pragma once

#include <string_view>

namespace platform {

// A line of code page 866 text on the graphics screen at the text cursor, in
// the echo's colour, whatever state the console is in; false without graphics.
bool console_show(std::string_view text);

void reset_console();

} // namespace platform
