// Numbers as typed, read into the real type (real_parse.cpp); the console's,
// never included by the program above.
#pragma once

#include <cstddef>
#include <cstdint>

namespace platform {

// The longest token parse_number reads: a line's worth.
inline constexpr std::size_t number_max = 126;

// A number token of n bytes: optional sign, digits with an optional decimal
// point (at least one digit), optional exponent of at most 63. Its exact value
// rounded once to the real type into out, a result below the smallest real
// flushed to zero. False when malformed, longer than number_max, or too large.
bool parse_number(const std::uint8_t* t, std::size_t n, double& out);

} // namespace platform
