/*
 * Sorts the arguments in one pass into scale options, one action and the first mistake, and only
 * then writes anything. A mistake outweighs an action, so --help followed by an unknown word gives
 * the usage on standard error instead of the help. Where a text is printed, end_program follows
 * with the exit code.
 */
#include "platform/command_line.h"

#include <string>
#include <string_view>

#include "platform/language.h"
#include "platform/private/backend.h"
#include "platform/scale.h"

void take_command_line(int argc, char** argv) {
    using namespace platform;
    using namespace platform::backend;
    // --scale=… may stand beside anything; --help or --version only once.
    std::string_view action, wrong;
    for (int i = 1; i < argc && wrong.empty(); ++i) {
        // The view points into argv without a copy, so action and wrong stay valid after the loop.
        const std::string_view arg = argv[i];
        if (scale_option(argv[i])) continue;
        // A second action fails the empty test and counts as the mistake: --help --version reports
        // --version as unknown.
        if ((arg == "--help" || arg == "--version") && action.empty())
            action = arg;
        else
            wrong = arg;
    }
    const std::string usage =
        std::string(tr("Usage: plotter [--help | --version] [--scale=whole|fill]")) + "\n";
    if (!wrong.empty()) {
        error_write("plotter: " + tr("unknown option '%s'", wrong) + "\n" + usage +
                    tr("More: plotter --help") + "\n");
        end_program(2);
    }
    if (action == "--help") {
        terminal_write(
            usage + tr("An interactive plotter of elementary functions: the mouse picks a curve\n"
                       "from the menu, its parameters are typed on the keyboard.\n"
                       "\n"
                       "  --help              show this help and exit\n"
                       "  --version           show the version and exit\n"
                       "  --scale=whole|fill  whole scales only, or fill the screen's height\n"
                       "                      where a whole scale leaves it small (the default)\n"
                       "\n"
                       "Alt+Enter switches between full screen and a window, Ctrl+F5 saves the\n"
                       "picture, Ctrl+V pastes numbers. More: man plotter\n"));
        end_program(0);
    }
    if (action == "--version") {
        // Adjacent literals are joined at compile time, so PLOTTER_VERSION_TEXT has to be a string
        // literal.
        terminal_write("plotter " PLOTTER_VERSION_TEXT "\n");
        end_program(0);
    }
}
