#include "platform/command_line.h"

#include <string>
#include <string_view>

#include "platform/private/backend.h"

namespace {

std::string usage(bool russian) {
    return russian ? "Использование: plotter [--help | --version]\n"
                   : "Usage: plotter [--help | --version]\n";
}

std::string help(bool russian) {
    if (russian)
        return usage(true) +
               "Графопостроитель элементарных функций: мышь выбирает кривую в меню,\n"
               "её параметры вводятся с клавиатуры.\n"
               "\n"
               "  --help     показать эту справку и выйти\n"
               "  --version  показать версию и выйти\n"
               "\n"
               "Alt+Enter переключает полный экран и окно, Ctrl+F5 сохраняет рисунок,\n"
               "Ctrl+V вставляет числа. Подробнее: man plotter\n";
    return usage(false) +
           "An interactive plotter of elementary functions: the mouse picks a curve\n"
           "from the menu, its parameters are typed on the keyboard.\n"
           "\n"
           "  --help     show this help and exit\n"
           "  --version  show the version and exit\n"
           "\n"
           "Alt+Enter switches between full screen and a window, Ctrl+F5 saves the\n"
           "picture, Ctrl+V pastes numbers. More: man plotter\n";
}

} // namespace

void take_command_line(int argc, char** argv) {
    if (argc < 2) return;
    using namespace platform::backend;
    const bool russian = speaks_russian();
    const std::string_view first = argv[1];
    if (argc == 2 && first == "--help") {
        terminal_write(help(russian));
        end_program(0);
    }
    if (argc == 2 && first == "--version") {
        terminal_write("plotter " PLOTTER_VERSION_TEXT "\n");
        end_program(0);
    }
    const std::string_view wrong = first == "--help" || first == "--version" ? argv[2] : first;
    error_write((russian ? "plotter: неизвестный параметр «" : "plotter: unknown option '") +
                std::string(wrong) + (russian ? "»\n" : "'\n") + usage(russian) +
                (russian ? "Подробнее: plotter --help\n" : "More: plotter --help\n"));
    end_program(2);
}
