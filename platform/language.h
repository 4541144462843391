// Messages of our own (not the program's texts, which stay as they are) in
// the person's language: Russian, or English. The English text is the key:
//   write_error("plotter: " + tr("picture saved as %s", path) + "\n");
// Each text passed to tr must have its Russian in po/ru.po, which the build
// compiles into the program; a text without one does not compile.
#pragma once

#include <cstddef>
#include <initializer_list>
#include <iterator>
#include <string>
#include <string_view>

#include "po_ru.h" // generated from po/ru.po by tools/pogen

namespace platform {

enum class Language { English, Russian };

// Not constexpr: a compile-time call of it is the error that names a text
// without its translation.
void text_is_not_in_po_ru_po();

// A message's English text, found in the catalogue when the program is built.
class Text {
  public:
    consteval Text(const char* english) : index_(find(english)) {}
    int index() const { return index_; }

  private:
    static consteval bool same(const char* a, const char* b) {
        for (; *a != 0 && *a == *b; ++a, ++b) {
        }
        return *a == *b;
    }
    static consteval int find(const char* english) {
        for (std::size_t i = 0; i < std::size(catalogue::ru); ++i)
            if (same(catalogue::ru[i].english, english)) return static_cast<int>(i);
        text_is_not_in_po_ru_po();
        return -1;
    }
    int index_;
};

// The person's language, asked of the backend once.
Language language();

// The text in that language, or in the one given.
const char* tr(Text text);
const char* tr(Text text, Language in);

// The text with each %s filled in by the next of values, in order.
std::string fill(std::string_view text, std::initializer_list<std::string_view> values);
template <class... Values> std::string tr(Text text, const Values&... values) {
    return fill(tr(text), {std::string_view(values)...});
}

// The language a POSIX system's environment asks for, as gettext reads it:
// LC_ALL, else LC_MESSAGES, else LANG names the locale; in a locale other than
// C or POSIX, LANGUAGE (a list such as "ru:en") comes first. Null or empty
// values are unset.
Language posix_language(const char* language_list, const char* lc_all, const char* lc_messages,
                        const char* lang);

} // namespace platform
