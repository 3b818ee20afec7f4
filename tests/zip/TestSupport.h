#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "CodePage.h"
#include "FileSystem.h"
#include "Streams.h"

// A fresh folder that is removed with everything in it afterwards.
class TempDir {
public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
    const std::wstring& Path() const { return FPath; }
    // A path below the folder; '/' in name becomes the system's delimiter.
    std::wstring operator/(const std::string& utf8Name) const;

private:
    std::wstring FPath;
};

inline std::wstring W(const std::string& utf8) { return FromUtf8(utf8); }
inline std::string U(const std::wstring& text) { return ToUtf8(text); }
inline std::vector<std::string> U(const std::vector<std::wstring>& texts) {
    std::vector<std::string> out;
    for (const auto& t : texts) out.push_back(U(t));
    return out;
}

// A file made by make_fixtures.py at build time.
std::wstring Peer(const std::string& name);
std::string ReadFileBytes(const std::wstring& fileName);
void WriteFileBytes(const std::wstring& fileName, const std::string& bytes);
bool FileExists(const std::wstring& fileName);
// Every file below a folder: path relative to it with '/' (UTF-8) -> content.
std::map<std::string, std::string> ReadTree(const std::wstring& folder);
std::string Bytes(const TBytes& b);
TBytes ToBytes(const std::string& s);

// Runs f and checks that it raises E with exactly this message.
template <class E>
void ExpectRaises(const std::function<void()>& f, const std::wstring& message) {
    try {
        f();
        ADD_FAILURE() << "nothing was raised; expected: " << U(message);
    } catch (const E& e) {
        EXPECT_EQ(U(e.Message()), U(message));
    }
}

// Counts the bytes read through it.
class TCountingStream : public TStream {
public:
    explicit TCountingStream(TStream& inner) : FInner(inner) {}
    int32_t Read(void* b, int32_t n) override {
        int32_t got = FInner.Read(b, n);
        BytesRead += got;
        return got;
    }
    int32_t Write(const void* b, int32_t n) override { return FInner.Write(b, n); }
    int64_t Seek(int64_t o, TSeekOrigin s) override { return FInner.Seek(o, s); }
    int64_t BytesRead = 0;

private:
    TStream& FInner;
};
