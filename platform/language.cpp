/*
 * Chooses between Russian and English and builds messages in the chosen one. The backend's answer
 * is kept for the rest of the run, tr uses it to pick a side of a catalogue entry, and fill puts
 * values into the result.
 */
#include "platform/language.h"

#include <algorithm>

#include "platform/private/backend.h"

namespace platform {
namespace {

bool set(const char* v) {
    return v != nullptr && *v != 0;
}

// The language part of a locale's or a list item's name: "ru" of "ru_RU.UTF-8".
std::string_view code(std::string_view name) {
    return name.substr(0, name.find_first_of("_.@"));
}

} // namespace

Language language() {
    static const Language chosen = backend::language();
    return chosen;
}

const char* tr(Text text, Language in) {
    // No range check is needed: Text found the index in this same table at compile time.
    const catalogue::Entry& e = catalogue::ru[text.index()];
    return in == Language::Russian ? e.translation : e.english;
}

const char* tr(Text text) {
    return tr(text, language());
}

std::string fill(std::string_view text, std::initializer_list<std::string_view> values) {
    std::string out;
    const std::string_view* next = values.begin();
    // A %s with no value left yields nothing, and inserted values are not scanned again: "%s: 5%%"
    // with "a" gives "a: 5%".
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '%' && i + 1 < text.size() && (text[i + 1] == 's' || text[i + 1] == '%')) {
            if (text[++i] == '%')
                out += '%';
            else if (next != values.end())
                out += *next++;
        } else {
            out += text[i];
        }
    }
    return out;
}

Language posix_language(const char* language_list, const char* lc_all, const char* lc_messages,
                        const char* lang) {
    const char* locale = set(lc_all) ? lc_all : set(lc_messages) ? lc_messages : lang;
    if (!set(locale)) return Language::English;
    const std::string_view name(locale);
    // Cutting the suffix makes "C.UTF-8" count as C too.
    if (name == "POSIX" || code(name) == "C") return Language::English;
    if (set(language_list)) {
        std::string_view list(language_list);
        while (!list.empty()) {
            const std::size_t end = std::min(list.find(':'), list.size());
            // Other languages are passed over: "de:ru" gives Russian, while "de" alone leaves the
            // choice to the locale.
            const std::string_view item = code(list.substr(0, end));
            if (item == "ru") return Language::Russian;
            if (item == "en") return Language::English;
            // After the last item end + 1 exceeds the size, which remove_prefix does not allow.
            list.remove_prefix(std::min(end + 1, list.size()));
        }
    }
    return code(name) == "ru" ? Language::Russian : Language::English;
}

} // namespace platform
