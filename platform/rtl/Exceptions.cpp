/*
 * Builds exception messages, keeping each one wide and as a UTF-8 copy for what(), and fills "%s"
 * placeholders in order.
 */
#include "Exceptions.h"

#include "CodePage.h"

Exception::Exception(std::wstring message)
    : FMessage(std::move(message)), FUtf8(ToUtf8(FMessage)) {}

std::wstring FormatText(const std::wstring& pattern, std::initializer_list<std::wstring> args) {
    std::wstring out;
    auto arg = args.begin();
    for (size_t i = 0; i < pattern.size(); ++i) {
        // A "%s" past the last argument stays as written: FormatText(L"%s-%s", {L"a"}) gives
        // "a-%s".
        if (pattern[i] == L'%' && i + 1 < pattern.size() && pattern[i + 1] == L's' && arg != args.end()) {
            out += *arg++;
            ++i;
        } else {
            out += pattern[i];
        }
    }
    return out;
}
