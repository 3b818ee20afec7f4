/*
 * Builds a test-case name from the index and the letters and digits of a printed value, turning
 * each run of other characters into one underscore.
 */
#include "CaseNames.h"

std::string SafeCaseName(std::size_t index, const std::string& printed) {
    constexpr std::size_t longest = 48;
    std::string name = std::to_string(index) + '_';
    for (char c : printed) {
        // Example: index 3 with "a, b!" gives "3_a_b". The digits of the index keep the name from
        // ever being empty.
        if (name.size() >= longest) break;
        bool plain = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
        if (plain) name += c;
        else if (name.back() != '_') name += '_';
    }
    while (name.back() == '_') name.pop_back();
    return name;
}
