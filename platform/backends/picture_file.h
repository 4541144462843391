// Where the screenshot key's pictures are saved, and how.
#pragma once

#include <cstdint>
#include <ctime>
#include <string>
#include <utility>
#include <vector>

namespace picture_file {

// A folder pictures may go into, or the reason it is passed over.
struct Folder {
    Folder(std::string p, std::string why = {}) : path(std::move(p)), reason(std::move(why)) {}
    Folder(const char* p) : path(p) {}
    std::string path;
    std::string reason; // empty where it is to be tried
};

// Where the screenshot key's pictures go, best first: the folder XDG_PICTURES_DIR
// names in user-dirs.dirs (under $XDG_CONFIG_HOME, else ~/.config), read as the
// shell reads that file, unless it is the home folder itself; then ~/Pictures;
// the current directory ("") last. HOME and XDG_CONFIG_HOME count only as
// absolute paths. A folder that is missing, or a setting that is no absolute
// path, comes with the reason it is passed over.
std::vector<Folder> picture_folders();
// The first of them to be tried.
std::string pictures_dir();

// Saves w x h colour numbers as a PNG named for local time t (png::name),
// the next number when a name is taken, in the first of
// folders that takes it. The picture is written into a file without a name and
// linked to its own only when whole; where the folder has no such files or no
// links, it is created under its name, only if that is free, and removed if it
// cannot be written whole. Nothing already there is overwritten. Returns the
// full path, or empty; failures gets a line for each folder passed over or
// that did not take it, naming it and why.
std::string save(const std::vector<Folder>& folders, const std::uint8_t* pixels, int w, int h,
                 const std::uint32_t palette[16], std::time_t t,
                 std::vector<std::string>& failures);
// The same for a picture already encoded (png.h); empty bytes are written nowhere.
std::string save(const std::vector<Folder>& folders, const std::string& png_bytes, std::time_t t,
                 std::vector<std::string>& failures);

// Removes a picture being written under its own name, if any: for a process
// about to end in the middle of it. Safe to call from any thread.
void abandon();

} // namespace picture_file
