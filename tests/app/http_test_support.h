// Shared pieces of the tests that talk to the local test server (tests/server).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "CodePage.h"
#include "Texts.h"

// The server's state folder (Windows path): ports.txt, static\ for /static/.
std::wstring ServerStateDir();
// Port of one of the server's listeners: "https", "selfsigned", "tls11", "http".
int ServerPort(const std::string& name);
// "https://localhost:<port>" of the main listener (or the named one).
std::wstring ServerBase(const std::string& name = "https");
// Byte i of every body the server sends.
uint8_t PatternByte(int64_t i);
// Index of the first byte that differs from the pattern; -1 when all match.
int64_t FirstPatternMismatch(const std::vector<uint8_t>& bytes, int64_t offset = 0);
// The server's request log lines (method, path, Accept, User-Agent, Cookie,
// the listener's name as in ports.txt) for paths that contain the text.
std::vector<std::vector<std::string>> ServerLog(const std::string& match);
// A text unique to this test run, for request paths.
std::string UniqueTag();
