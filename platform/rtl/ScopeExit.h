// Runs an action when the scope is left, by a return or an exception alike.
//
//   TScopeExit hide([&] { window.Hide(); });          // on every way out
//   TScopeExit undo([&] { Remove(temp); });           // only when a failure passes:
//   ... work that may raise ...
//   undo.Release();                                   // done, nothing to undo
//
// The action runs inside a destructor, possibly while another exception is
// on its way out: it must not raise (one that does ends the program).
#pragma once

#include <utility>

template <class F>
class TScopeExit {
public:
    explicit TScopeExit(F action) : FAction(std::move(action)) {}
    ~TScopeExit() {
        if (FArmed) FAction();
    }
    TScopeExit(const TScopeExit&) = delete;
    TScopeExit& operator=(const TScopeExit&) = delete;

    // The action will not run.
    void Release() noexcept { FArmed = false; }

private:
    F FAction;
    bool FArmed = true;
};
