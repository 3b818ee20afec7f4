// Starts the target again, or brings its running instance to the front.
#pragma once

#include <string>

// When a top-level window titled Title exists, its owner is restored and
// brought to the front and nothing is started; otherwise Executable is
// started with Parameters. Raises Exception "起動できませんでした" when the
// start fails.
void LaunchApplication(const std::wstring& Executable, const std::wstring& Parameters, const std::wstring& Title);
