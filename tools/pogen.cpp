// Compiles a gettext catalogue (po/ru.po) into a C++ header of constexpr
// pairs, English msgid and its translation, that platform/language.h looks
// messages up in at compile time:
//   pogen OUT.h IN.po
// It refuses, and so fails the build, a catalogue with an entry untranslated
// or marked fuzzy, a msgid twice, a form it does not take (contexts, plurals)
// or a translation whose %s places differ in number from its msgid's.
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <set>
#include <string>
#include <vector>

namespace {

struct Entry {
    std::string english, translation;
    bool fuzzy = false;
    int line = 0;
};

std::string source;

[[noreturn]] void fail(int line, const std::string& message) {
    std::cerr << source << ':' << line << ": " << message << '\n';
    std::exit(1);
}

// The text of a quoted string at the start of s (after blanks), escapes undone.
std::string unquote(const std::string& s, int line) {
    std::size_t i = s.find_first_not_of(" \t");
    if (i == std::string::npos || s[i] != '"') fail(line, "a quoted string expected");
    std::string text;
    for (++i; i < s.size() && s[i] != '"'; ++i) {
        if (s[i] != '\\') {
            text += s[i];
            continue;
        }
        if (++i == s.size()) break;
        switch (s[i]) {
        case 'n':
            text += '\n';
            break;
        case 't':
            text += '\t';
            break;
        case '"':
            text += '"';
            break;
        case '\\':
            text += '\\';
            break;
        default:
            fail(line, std::string("an escape pogen does not know: \\") + s[i]);
        }
    }
    if (i >= s.size()) fail(line, "a string without its closing quote");
    if (s.find_first_not_of(" \t", i + 1) != std::string::npos) fail(line, "text after a string");
    return text;
}

// The places a message fills in: each "%s" counts, "%%" is a percent sign,
// any other directive is an error.
int places(const std::string& text, int line) {
    int n = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '%') continue;
        if (i + 1 < text.size() && text[i + 1] == '%') {
            ++i;
        } else if (i + 1 < text.size() && text[i + 1] == 's') {
            ++n;
            ++i;
        } else {
            fail(line, "only %s and %% may stand in a message: \"" + text + "\"");
        }
    }
    return n;
}

std::vector<Entry> read(std::istream& in) {
    std::vector<Entry> entries;
    Entry entry;
    std::string* field = nullptr;
    bool flagged_fuzzy = false;
    const auto finish = [&] {
        if (field) entries.push_back(entry);
        entry = Entry{};
        field = nullptr;
    };
    std::string s;
    for (int line = 1; std::getline(in, s); ++line) {
        if (!s.empty() && s.back() == '\r') s.pop_back();
        if (s.find_first_not_of(" \t") == std::string::npos) {
            finish();
            flagged_fuzzy = false;
        } else if (s.rfind("#~", 0) == 0) {
            // An obsolete entry, kept by msgmerge for reference only.
        } else if (s[0] == '#') {
            if (field == &entry.translation) finish();
            if (s.rfind("#,", 0) == 0 && s.find("fuzzy") != std::string::npos) flagged_fuzzy = true;
        } else if (s.rfind("msgid_plural", 0) == 0 || s.rfind("msgstr[", 0) == 0 ||
                   s.rfind("msgctxt", 0) == 0) {
            fail(line, "contexts and plural forms are not taken");
        } else if (s.rfind("msgid ", 0) == 0) {
            if (field) finish();
            entry.line = line;
            entry.fuzzy = flagged_fuzzy;
            flagged_fuzzy = false;
            entry.english = unquote(s.substr(6), line);
            field = &entry.english;
        } else if (s.rfind("msgstr ", 0) == 0) {
            if (field != &entry.english) fail(line, "msgstr without its msgid");
            entry.translation = unquote(s.substr(7), line);
            field = &entry.translation;
        } else if (s[0] == '"' && field) {
            *field += unquote(s, line);
        } else {
            fail(line, "a line pogen does not understand");
        }
    }
    finish();
    return entries;
}

// A C++ string literal of the UTF-8 text: bytes beyond ASCII as they are.
std::string literal(const std::string& text) {
    std::string out = "\"";
    for (unsigned char c : text) {
        if (c == '"' || c == '\\') {
            out += '\\';
            out += static_cast<char>(c);
        } else if (c == '\n') {
            out += "\\n";
        } else if (c < 0x20 || c == 0x7F) {
            char octal[8];
            std::snprintf(octal, sizeof octal, "\\%03o", c);
            out += octal;
        } else {
            out += static_cast<char>(c);
        }
    }
    return out + "\"";
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::cerr << "usage: pogen OUT.h IN.po\n";
        return 2;
    }
    source = argv[2];
    std::ifstream in(source);
    if (!in) fail(0, "cannot be read");
    std::set<std::string> seen;
    std::vector<Entry> entries;
    for (const Entry& e : read(in)) {
        if (e.english.empty()) continue; // the catalogue's header
        if (!seen.insert(e.english).second) fail(e.line, "msgid twice: \"" + e.english + "\"");
        if (e.fuzzy) fail(e.line, "a fuzzy translation of \"" + e.english + "\"");
        if (e.translation.empty()) fail(e.line, "no translation of \"" + e.english + "\"");
        if (places(e.english, e.line) != places(e.translation, e.line))
            fail(e.line, "the translation of \"" + e.english + "\" has another number of %s");
        entries.push_back(e);
    }
    std::ofstream out(argv[1]);
    out << "// Generated by tools/pogen from " << source << "; do not edit.\n"
        << "#pragma once\n\nnamespace platform::catalogue {\n\n"
        << "struct Entry {\n    const char* english;\n    const char* translation;\n};\n\n"
        << "inline constexpr Entry ru[] = {\n";
    for (const Entry& e : entries)
        out << "    {" << literal(e.english) << ", " << literal(e.translation) << "},\n";
    out << "};\n\n} // namespace platform::catalogue\n";
    out.close();
    if (!out) {
        std::cerr << "pogen: " << argv[1] << " could not be written\n";
        std::remove(argv[1]);
        return 1;
    }
    return 0;
}
