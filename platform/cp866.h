// Code page 866, the single-byte character set every text is held in.
//
// Source files are UTF-8; cp866("...") converts a literal at compile time, so
// the program holds and draws the bytes only. Conversion of single characters
// to and from Unicode is for the platform's edges (typed text, terminal output).
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace cp866_detail {
// Unicode code points of bytes 80h to FFh.
inline constexpr char16_t high[128] = {
    0x0410, 0x0411, 0x0412, 0x0413, 0x0414, 0x0415, 0x0416, 0x0417, 0x0418, 0x0419, 0x041A, 0x041B,
    0x041C, 0x041D, 0x041E, 0x041F, 0x0420, 0x0421, 0x0422, 0x0423, 0x0424, 0x0425, 0x0426, 0x0427,
    0x0428, 0x0429, 0x042A, 0x042B, 0x042C, 0x042D, 0x042E, 0x042F, 0x0430, 0x0431, 0x0432, 0x0433,
    0x0434, 0x0435, 0x0436, 0x0437, 0x0438, 0x0439, 0x043A, 0x043B, 0x043C, 0x043D, 0x043E, 0x043F,
    0x2591, 0x2592, 0x2593, 0x2502, 0x2524, 0x2561, 0x2562, 0x2556, 0x2555, 0x2563, 0x2551, 0x2557,
    0x255D, 0x255C, 0x255B, 0x2510, 0x2514, 0x2534, 0x252C, 0x251C, 0x2500, 0x253C, 0x255E, 0x255F,
    0x255A, 0x2554, 0x2569, 0x2566, 0x2560, 0x2550, 0x256C, 0x2567, 0x2568, 0x2564, 0x2565, 0x2559,
    0x2558, 0x2552, 0x2553, 0x256B, 0x256A, 0x2518, 0x250C, 0x2588, 0x2584, 0x258C, 0x2590, 0x2580,
    0x0440, 0x0441, 0x0442, 0x0443, 0x0444, 0x0445, 0x0446, 0x0447, 0x0448, 0x0449, 0x044A, 0x044B,
    0x044C, 0x044D, 0x044E, 0x044F, 0x0401, 0x0451, 0x0404, 0x0454, 0x0407, 0x0457, 0x040E, 0x045E,
    0x00B0, 0x2219, 0x00B7, 0x221A, 0x2116, 0x00A4, 0x25A0, 0x00A0,
};
} // namespace cp866_detail

// Unicode code point of a byte; 00h to 7Fh are ASCII.
constexpr char32_t cp866_to_unicode(std::uint8_t b) {
    return b < 0x80 ? char32_t(b) : char32_t(cp866_detail::high[b - 0x80]);
}

// One code point from UTF-8 at s[i] (i below s.size()), advancing i past it; a
// malformed or cut-off sequence gives '?'.
constexpr char32_t utf8_next(std::string_view s, std::size_t& i) {
    const auto b = static_cast<unsigned char>(s[i++]);
    if (b < 0x80) return b;
    const std::size_t more = (b & 0xE0) == 0xC0   ? 1
                             : (b & 0xF0) == 0xE0 ? 2
                             : (b & 0xF8) == 0xF0 ? 3
                                                  : 0;
    if (more == 0) return '?';
    char32_t c = b & (0x3Fu >> more);
    for (std::size_t k = 0; k < more; ++k) {
        if (i >= s.size() || (static_cast<unsigned char>(s[i]) & 0xC0) != 0x80) return '?';
        c = (c << 6) | (static_cast<unsigned char>(s[i++]) & 0x3Fu);
    }
    return c;
}

// Appends the UTF-8 form of code point c (up to 21 bits).
inline void append_utf8(std::string& s, char32_t c) {
    if (c < 0x80) {
        s += static_cast<char>(c);
    } else if (c < 0x800) {
        s += static_cast<char>(0xC0 | (c >> 6));
        s += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        s += static_cast<char>(0xE0 | (c >> 12));
        s += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        s += static_cast<char>(0x80 | (c & 0x3F));
    } else {
        s += static_cast<char>(0xF0 | ((c >> 18) & 0x07));
        s += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
        s += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        s += static_cast<char>(0x80 | (c & 0x3F));
    }
}

// Byte of a code point, or -1 when it has no code page 866 form.
constexpr int cp866_from_unicode(char32_t c) {
    if (c < 0x80) return int(c);
    for (int i = 0; i < 128; ++i)
        if (cp866_detail::high[i] == c) return 0x80 + i;
    return -1;
}

// The character a person meant by a typed one: typographic and full-width
// forms of the signs a number is written with (minus signs and dashes,
// full-width digits and point) are read as their ASCII forms; anything else
// is left as it is.
constexpr char32_t typed_meaning(char32_t c) {
    if (c == 0x2212 || c == 0x2013 || c == 0xFF0D) return '-';
    if (c == 0xFF0E) return '.';
    if (c >= 0xFF10 && c <= 0xFF19) return '0' + (c - 0xFF10);
    return c;
}

// The code page 866 byte of a typed character, '?' when it has none, which
// no number can hold.
constexpr std::uint8_t typed_byte(char32_t c) {
    const int b = cp866_from_unicode(typed_meaning(c));
    return static_cast<std::uint8_t>(b < 0 ? '?' : b);
}

// A text converted at compile time; holds at most N - 1 bytes.
template <std::size_t N> struct cp866text {
    std::array<char, N> bytes{};
    std::size_t size = 0;
    constexpr operator std::string_view() const { return {bytes.data(), size}; }
    constexpr std::string_view view() const { return {bytes.data(), size}; }
};

template <std::size_t N> consteval cp866text<N> cp866(const char (&utf8)[N]) {
    cp866text<N> out;
    std::size_t i = 0;
    while (i + 1 < N) {
        auto b = static_cast<unsigned char>(utf8[i]);
        char32_t c;
        std::size_t len;
        if (b < 0x80) {
            c = b, len = 1;
        } else if ((b & 0xE0) == 0xC0) {
            c = b & 0x1F, len = 2;
        } else if ((b & 0xF0) == 0xE0) {
            c = b & 0x0F, len = 3;
        } else {
            c = b & 0x07, len = 4;
        }
        for (std::size_t k = 1; k < len; ++k)
            c = (c << 6) | (static_cast<unsigned char>(utf8[i + k]) & 0x3F);
        int byte = cp866_from_unicode(c);
        if (byte < 0) throw "character without a code page 866 form";
        out.bytes[out.size++] = static_cast<char>(byte);
        i += len;
    }
    return out;
}
