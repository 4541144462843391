// Where a run-time error's message is shown besides standard output
// (runerror.cpp). The console, which raises errors itself, hands in its writer
// rather than being called from below; with none the message goes to standard
// output alone.
#pragma once

#include <string_view>

namespace platform {

// Shows one line of code page 866 text where a person sees it; false when
// there is nowhere to show it.
using ErrorShower = bool (*)(std::string_view cp866_line);
void show_errors_by(ErrorShower show);

} // namespace platform
