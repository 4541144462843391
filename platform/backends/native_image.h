// The executable's image as the system's loader placed it.
#pragma once

#include <cstdint>

namespace native_image {

// A code address of this executable as its symbols give it: the offset from the
// load base for a position-independent image, the address itself for a fixed
// one; 0 for a null place or one outside the executable.
std::uintptr_t offset(const void* place);

} // namespace native_image
