#include "platform/backends/picture_file.h"

#include <fcntl.h>
#include <locale.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <sstream>
#include <vector>

#include "platform/backends/png.h"
#include "platform/language.h"

namespace picture_file {
namespace {

std::string env(const char* name) {
    const char* v = std::getenv(name);
    return v ? v : "";
}

// A small settings file, read only if it is a regular one: a FIFO or a device
// there must not hold the program up.
std::string read_settings(const std::string& path) {
    // Without O_NONBLOCK, opening a FIFO for reading would wait for a writer. The type is then
    // checked on the open descriptor, so it is that of the very file being read.
    const int fd = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return "";
    std::string text;
    struct stat st {};
    if (fstat(fd, &st) == 0 && S_ISREG(st.st_mode)) {
        char bytes[4096];
        ssize_t n = 0;
        // The limit is tested before each read, so the text can exceed it by less than one buffer.
        // A read error ends the loop like the end of the file, keeping what came before.
        while (text.size() < 65536 && (n = read(fd, bytes, sizeof bytes)) > 0)
            text.append(bytes, static_cast<std::size_t>(n));
    }
    close(fd);
    return text;
}

// An absolute path with "." and ".." taken out and repeated or trailing
// slashes dropped, by its text alone.
std::string normal(const std::string& path) {
    std::vector<std::string> parts;
    for (std::size_t at = 0; at < path.size();) {
        std::size_t end = path.find('/', at);
        if (end == std::string::npos) end = path.size();
        const std::string part = path.substr(at, end - at);
        if (part == "..") {
            if (!parts.empty()) parts.pop_back();
        } else if (!part.empty() && part != ".") {
            parts.push_back(part);
        }
        at = end + 1;
    }
    std::string out;
    for (const std::string& part : parts) out += "/" + part;
    return out.empty() ? "/" : out;
}

// The system's words for an error, in the person's language where the system
// has them in it (UTF-8, whatever the locale's character set).
std::string reason(int error) {
    if (platform::language() == platform::Language::Russian) {
        locale_t utf8 = newlocale(LC_ALL_MASK, "C.UTF-8", nullptr);
        locale_t person = utf8 ? newlocale(LC_MESSAGES_MASK, "", utf8) : nullptr;
        if (person) {
            std::string text = strerror_l(error, person);
            freelocale(person);
            return text;
        }
        if (utf8) freelocale(utf8);
    }
    return std::strerror(error);
}

// A variable naming a folder: ignored unless it is an absolute path.
std::string absolute_env(const char* name) {
    const std::string v = env(name);
    return v.empty() || v[0] != '/' ? "" : normal(v);
}

// The value of the last assignment to XDG_PICTURES_DIR in a user-dirs.dirs
// file, as the shell that reads such a file takes it: quoted or not,
// backslashes and quotes as the shell's, "$HOME" at its start followed by "/"
// or nothing. Empty when there is none. A value with any other "$" (or
// "$HOME" without a home) comes back as written after a "?": it names no
// folder, and is passed over with that reason.
std::string xdg_pictures(const std::string& file, const std::string& home) {
    std::istringstream in(read_settings(file));
    std::string line, found;
    const std::string key = "XDG_PICTURES_DIR=";
    while (std::getline(in, line)) {
        const std::size_t start = line.find_first_not_of(" \t");
        if (start == std::string::npos || line.compare(start, key.size(), key) != 0) continue;
        std::string v;
        bool from_home = false, unreadable = false;
        char quote = 0;
        for (std::size_t i = start + key.size(); i < line.size(); ++i) {
            const char c = line[i];
            if (quote == '\'') {
                if (c == '\'')
                    quote = 0;
                else
                    v += c;
            } else if (c == '\\' && i + 1 < line.size() &&
                       (!quote || std::strchr("\"\\$`", line[i + 1]))) {
                v += line[++i];
            } else if (c == '"' || (!quote && c == '\'')) {
                quote = quote ? 0 : c;
            } else if (!quote && (c == ' ' || c == '\t' || c == ';')) {
                break;
            } else if (c == '$') {
                const std::size_t after = i + 5;
                const bool home_var =
                    line.compare(i, 5, "$HOME") == 0 &&
                    (after == line.size() || line[after] == '/' || (quote && line[after] == '"') ||
                     (!quote && (line[after] == ' ' || line[after] == '\t')));
                if (v.empty() && !from_home && home_var) {
                    from_home = true;
                    i += 4;
                } else {
                    unreadable = true;
                    v += c;
                }
            } else {
                v += c;
            }
        }
        if (unreadable)
            found = '?' + line.substr(start + key.size());
        else if (from_home)
            found = home.empty() ? "?$HOME" + v : home + v;
        else
            found = v;
    }
    return found;
}

// The picture being written under its own name, for abandon.
char passing_path[4096];
// Set once mkstemp has filled passing_path, and cleared only after the temporary name is gone.
std::atomic<bool> passing{false};

bool write_to(FILE* f, const std::string& bytes) {
    return !bytes.empty() && std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size() &&
           std::fflush(f) == 0;
}

} // namespace

std::vector<Folder> picture_folders() {
    const std::string home = absolute_env("HOME");
    std::string config = absolute_env("XDG_CONFIG_HOME");
    if (config.empty() && !home.empty()) config = home + "/.config";
    std::vector<Folder> folders;
    const auto add = [&](const std::string& dir) {
        for (const Folder& f : folders)
            if (f.path == dir) return;
        struct stat st {};
        if (stat(dir.c_str(), &st) != 0)
            folders.push_back({dir, reason(errno)});
        else if (!S_ISDIR(st.st_mode))
            folders.push_back({dir, reason(ENOTDIR)});
        else
            folders.push_back({dir});
    };
    std::string named = config.empty() ? "" : xdg_pictures(config + "/user-dirs.dirs", home);
    if (named.rfind('?', 0) == 0) {
        folders.push_back(
            {named.substr(1), platform::tr("not a path of the form \"$HOME/...\" or \"/...\"")});
    } else if (!named.empty() && named[0] != '/') {
        folders.push_back({named, platform::tr("not an absolute path")});
    } else if (!named.empty()) {
        // A folder set to the home folder itself means there is none of its own.
        named = normal(named);
        if (named != home) add(named);
    }
    if (!home.empty()) add(home + "/Pictures");
    folders.push_back({""});
    return folders;
}

std::string pictures_dir() {
    for (const Folder& f : picture_folders())
        if (f.reason.empty()) return f.path;
    return "";
}

namespace {

// The n-th name tried for a picture taken at local time t, in dir.
std::string numbered(const std::string& dir, const std::tm& t, int n) {
    return (dir.empty() ? "" : dir + "/") + png::name(t, n);
}

// The picture written into a file with no name in dir, then linked to the
// first free name: true with path set once it has one. False with error set
// where it could not be written, or where the folder gives no unnamed files
// or links (error 0): it is then to be written under its own name.
bool save_unnamed(const std::string& dir, const std::tm& t, const std::string& bytes,
                  std::string& path, int& error) {
    error = 0;
    const int fd = open(dir.empty() ? "." : dir.c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, 0666);
    if (fd < 0) return false;
    FILE* f = fdopen(fd, "wb");
    if (!f) {
        close(fd);
        return false;
    }
    errno = 0;
    if (!write_to(f, bytes)) {
        error = errno ? errno : EIO;
        std::fclose(f);
        return false;
    }
    std::string self = "/proc/self/fd/";
    self += std::to_string(fd);
    bool linked = false;
    for (int n = 0; n < 1000 && !linked; ++n) {
        path = numbered(dir, t, n);
        linked = linkat(AT_FDCWD, self.c_str(), AT_FDCWD, path.c_str(), AT_SYMLINK_FOLLOW) == 0;
        // Without /proc, the superuser may link the descriptor itself.
        if (!linked && errno == ENOENT)
            linked = linkat(fd, "", AT_FDCWD, path.c_str(), AT_EMPTY_PATH) == 0;
        if (!linked && errno != EEXIST) break;
    }
    if (!linked && errno == EEXIST) error = EEXIST;
    if (std::fclose(f) != 0 && linked) {
        error = errno;
        unlink(path.c_str());
        return false;
    }
    return linked;
}

// The picture written under the first free name itself, created only if it
// is free, and removed again if it cannot be written whole.
bool save_named(const std::string& dir, const std::tm& t, const std::string& bytes,
                std::string& path, int& error) {
    for (int n = 0; n < 1000; ++n) {
        path = numbered(dir, t, n);
        if (path.size() >= sizeof passing_path) {
            error = ENAMETOOLONG;
            return false;
        }
        std::memcpy(passing_path, path.c_str(), path.size() + 1);
        const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd < 0) {
            if (errno == EEXIST) continue;
            error = errno;
            return false;
        }
        passing = true;
        FILE* f = fdopen(fd, "wb");
        if (!f) close(fd);
        errno = 0;
        bool written = f && write_to(f, bytes);
        error = errno ? errno : EIO;
        if (f && std::fclose(f) != 0 && written) {
            written = false;
            error = errno;
        }
        if (!written) unlink(path.c_str());
        passing = false;
        return written;
    }
    error = EEXIST;
    return false;
}

// The folder a path given relative to the current one is in, for the report.
std::string full(const std::string& path) {
    if (!path.empty() && path[0] == '/') return path;
    char here[4096];
    return getcwd(here, sizeof here) ? std::string(here) + (here[1] ? "/" : "") + path : path;
}

} // namespace

std::string save(const std::vector<Folder>& folders, const std::uint8_t* pixels, int w, int h,
                 const std::uint32_t palette[16], std::time_t t,
                 std::vector<std::string>& failures) {
    return save(folders, png::encode(pixels, w, h, palette), t, failures);
}

std::string save(const std::vector<Folder>& folders, const std::string& png_bytes, std::time_t t,
                 std::vector<std::string>& failures) {
    std::tm local{};
    if (!localtime_r(&t, &local)) return "";
    const auto fail = [&](const std::string& dir, const std::string& why) {
        failures.push_back((dir.empty() ? std::string(platform::tr("the current folder")) : dir) +
                           ": " + why);
    };
    for (const Folder& folder : folders) {
        const std::string& dir = folder.path;
        if (!folder.reason.empty()) {
            fail(dir, folder.reason);
            continue;
        }
        std::string path;
        int error = 0;
        if (save_unnamed(dir, local, png_bytes, path, error) ||
            (error == 0 && save_named(dir, local, png_bytes, path, error)))
            return full(path);
        fail(dir, reason(error));
    }
    return "";
}

// Does nothing unless a save is under way. It reads only the flag and a plain character array, and
// allocates nothing.
void abandon() {
    if (passing) unlink(passing_path);
}

} // namespace picture_file
