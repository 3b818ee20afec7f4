// Expecting an exception of one class: a test that names the class fails
// when another one, a class derived from it, or nothing is raised.
#pragma once

#include <gtest/gtest.h>

#include <concepts>
#include <exception>
#include <functional>
#include <string>
#include <typeinfo>

#include "CodePage.h"

// The readable name of a class.
std::string ClassName(const std::type_info& type);

// Runs Action; when it raises exactly E, hands the exception to Check.
template <class E, class Check>
    requires std::invocable<Check, const E&>
void ExpectRaises(const std::function<void()>& action, Check check) {
    try {
        action();
    } catch (const E& error) {
        if (typeid(error) != typeid(E)) {
            ADD_FAILURE() << "raised " << ClassName(typeid(error)) << " (" << error.what() << "), expected "
                          << ClassName(typeid(E));
            return;
        }
        check(error);
        return;
    } catch (const std::exception& error) {
        ADD_FAILURE() << "raised " << ClassName(typeid(error)) << " (" << error.what() << "), expected "
                      << ClassName(typeid(E));
        return;
    }
    ADD_FAILURE() << "nothing was raised; expected " << ClassName(typeid(E));
}

// Runs Action and checks that it raises exactly E with exactly this message.
template <class E>
void ExpectRaises(const std::function<void()>& action, const std::wstring& message) {
    ExpectRaises<E>(action, [&](const E& error) { EXPECT_EQ(ToUtf8(error.Message()), ToUtf8(message)); });
}
