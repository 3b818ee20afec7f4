// What the modes of the whole-run benchmark share: the clock, the failure
// that ends the program, the block size of the floors.
#pragma once

#include <chrono>
#include <cstddef>
#include <string>

namespace bench {

using Clock = std::chrono::steady_clock;
inline constexpr std::size_t kBlock = 1 << 20;

inline double Seconds(Clock::time_point start) {
    return std::chrono::duration<double>(Clock::now() - start).count();
}

// Prints the message and ends the program with exit code 1.
[[noreturn]] void Fail(const std::string& message);

}  // namespace bench
