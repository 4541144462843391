#include "platform/command_line.h"

#include <string>
#include <string_view>

#include "platform/language.h"
#include "platform/private/backend.h"

void take_command_line(int argc, char** argv) {
    if (argc < 2) return;
    using namespace platform;
    using namespace platform::backend;
    const std::string usage = std::string(tr("Usage: plotter [--help | --version]")) + "\n";
    const std::string_view first = argv[1];
    if (argc == 2 && first == "--help") {
        terminal_write(
            usage + tr("An interactive plotter of elementary functions: the mouse picks a curve\n"
                       "from the menu, its parameters are typed on the keyboard.\n"
                       "\n"
                       "  --help     show this help and exit\n"
                       "  --version  show the version and exit\n"
                       "\n"
                       "Alt+Enter switches between full screen and a window, Ctrl+F5 saves the\n"
                       "picture, Ctrl+V pastes numbers. More: man plotter\n"));
        end_program(0);
    }
    if (argc == 2 && first == "--version") {
        terminal_write("plotter " PLOTTER_VERSION_TEXT "\n");
        end_program(0);
    }
    const std::string_view wrong = first == "--help" || first == "--version" ? argv[2] : first;
    error_write("plotter: " + tr("unknown option '%s'", wrong) + "\n" + usage +
                tr("More: plotter --help") + "\n");
    end_program(2);
}
