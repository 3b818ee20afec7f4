/*
 * Helpers for tests against the local test server. They find the server's state folder from an
 * environment variable and read listener ports from its ports.txt to build base addresses. They
 * also check bodies against the server's byte pattern, fetch its request log over HTTPS as
 * tab-separated fields, and make unique tags for request paths.
 */
#include "http_test_support.h"

#include <windows.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>

#include "HttpClient.h"

std::wstring ServerStateDir() {
    wchar_t buffer[1024];
    DWORD n = GetEnvironmentVariableW(L"TERVAST_HTTP_DIR", buffer, 1024);
    // Zero means the variable is unset; a result of 1024 or more is the size the value would need,
    // so it did not fit.
    if (n == 0 || n >= 1024) throw std::runtime_error("TERVAST_HTTP_DIR is not set: run through ctest");
    return buffer;
}

int ServerPort(const std::string& name) {
    std::ifstream in(std::filesystem::path(ServerStateDir() + L"\\ports.txt"));
    std::string key;
    int port;
    // The file is read as whitespace-separated name and port pairs, and the first matching name
    // wins.
    while (in >> key >> port)
        if (key == name) return port;
    throw std::runtime_error("no port for " + name + " in ports.txt");
}

std::wstring ServerBase(const std::string& name) {
    return (name == "http" ? L"http://localhost:" : L"https://localhost:") + std::to_wstring(ServerPort(name));
}

uint8_t PatternByte(int64_t i) {
    // The pattern repeats every 1048576 bytes, so byte 1048576 equals byte 0.
    int64_t j = i % (1 << 20);
    return static_cast<uint8_t>(((j ^ (j >> 7) ^ (j >> 15)) * 31 + 7) & 255);
}

int64_t FirstPatternMismatch(const std::vector<uint8_t>& bytes, int64_t offset) {
    for (size_t i = 0; i < bytes.size(); ++i)
        if (bytes[i] != PatternByte(offset + static_cast<int64_t>(i))) return static_cast<int64_t>(i);
    return -1;
}

std::vector<std::vector<std::string>> ServerLog(const std::string& match) {
    THttpClient http;
    TBytesStream out;
    http.Get(ServerBase() + L"/_log?match=" + FromUtf8(match), out);
    std::string text(out.Bytes().begin(), out.Bytes().end());
    std::vector<std::vector<std::string>> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) {
        if (line.empty()) continue;
        std::vector<std::string> fields;
        std::istringstream f(line);
        for (std::string field; std::getline(f, field, '\t');) fields.push_back(field);
        // Pads short lines with empty fields and drops extras, so callers can always index
        // line[5].
        fields.resize(6);
        lines.push_back(fields);
    }
    return lines;
}

std::string UniqueTag() {
    static std::atomic<int> counter{0};
    // The process id, tick count and counter keep tags apart between runs and between calls in one
    // run.
    return "t" + std::to_string(GetCurrentProcessId()) + "_" + std::to_string(GetTickCount64()) + "_" +
           std::to_string(counter++);
}
