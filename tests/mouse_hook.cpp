#include "mouse_hook.h"
#include "wrapped.h"

namespace mousehook {
std::vector<std::uint16_t> functions;
std::function<void(registers&)> fake;

void reset() {
    functions.clear();
    fake = nullptr;
}
} // namespace mousehook

// The test binary is linked with --wrap for intr(std::uint8_t, registers&).
extern "C" void REAL_intr(std::uint8_t vector, registers& regs);

extern "C" void WRAP_intr(std::uint8_t vector, registers& regs) {
    mousehook::functions.push_back(regs.ax);
    if (mousehook::fake)
        mousehook::fake(regs);
    else
        REAL_intr(vector, regs);
}
