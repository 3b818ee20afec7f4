// INI files through the system's private-profile functions (a framework's
// TIniFile). Creating one reads nothing; each call opens the file by name.
#pragma once

#include <string>

class TIniFile {
public:
    explicit TIniFile(std::wstring fileName) : FFileName(std::move(fileName)) {}
    ~TIniFile();  // flushes the system's cached copy
    TIniFile(const TIniFile&) = delete;
    TIniFile& operator=(const TIniFile&) = delete;

    const std::wstring& FileName() const { return FFileName; }
    // At most 2047 characters (a buffer of 2048 with the terminator).
    std::wstring ReadString(const std::wstring& section, const std::wstring& ident, const std::wstring& def) const;
    // "0x"/"0X" + more turned into "$", then StrToIntDef.
    int ReadInteger(const std::wstring& section, const std::wstring& ident, int def) const;
    bool ReadBool(const std::wstring& section, const std::wstring& ident, bool def) const;
    // Raise EIniFileException "%s に書き込めません" (the file's path) on failure.
    void WriteString(const std::wstring& section, const std::wstring& ident, const std::wstring& value);
    void WriteBool(const std::wstring& section, const std::wstring& ident, bool value);

private:
    std::wstring FFileName;
};
