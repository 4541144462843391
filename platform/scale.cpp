/*
 * Matches one argument and hands its value on through the process environment, replacing an
 * earlier setting.
 */
#include "platform/scale.h"

#include <cstdlib>
#include <cstring>
#include <string>

bool scale_option(const char* arg) {
    constexpr char option[] = "--scale=";
    // sizeof counts the terminating null, so minus 1 compares just the 8 prefix characters.
    if (!arg || std::strncmp(arg, option, sizeof option - 1) != 0) return false;
    const char* value = arg + sizeof option - 1;
    if (std::strcmp(value, "whole") != 0 && std::strcmp(value, "fill") != 0) return false;
#ifdef _WIN32
    // The C run-time's environment, which getenv reads; _putenv copies the entry.
    const std::string entry = std::string("PLOTTER_SCALE=") + value;
    return _putenv(entry.c_str()) == 0;
#else
    return setenv("PLOTTER_SCALE", value, 1) == 0;
#endif
}
