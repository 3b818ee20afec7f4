#include "IniFiles.h"

#include <windows.h>

#include "Exceptions.h"
#include "Handles.h"
#include "SysUtilsWin.h"

TIniFile::~TIniFile() {
    // Flushes the system's cached copy of the file.
    WritePrivateProfileStringW(nullptr, nullptr, nullptr, FFileName.c_str());
}

std::wstring TIniFile::ReadString(const std::wstring& section, const std::wstring& ident,
                                  const std::wstring& def) const {
    wchar_t buffer[2048];
    DWORD got = GetPrivateProfileStringW(section.c_str(), ident.c_str(), def.c_str(), buffer, 2048,
                                         FFileName.c_str());
    return std::wstring(buffer, got);
}

int TIniFile::ReadInteger(const std::wstring& section, const std::wstring& ident, int def) const {
    std::wstring text = ReadString(section, ident, L"");
    if (text.size() > 2 && text[0] == L'0' && (text[1] == L'x' || text[1] == L'X')) text = L"$" + text.substr(2);
    return StrToIntDef(text, def);
}

bool TIniFile::ReadBool(const std::wstring& section, const std::wstring& ident, bool def) const {
    return ReadInteger(section, ident, def ? 1 : 0) != 0;
}

void TIniFile::WriteString(const std::wstring& section, const std::wstring& ident, const std::wstring& value) {
    // A file that does not exist yet is made as UTF-16 (with its byte order
    // mark), so that the private-profile functions keep every character
    // whatever the system's ANSI code page is.
    DWORD attributes = GetFileAttributesW(FFileName.c_str());
    // Windows refuses to write a read-only file; Wine run by root would
    // write it all the same, so the layer refuses it itself.
    if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_READONLY)) {
        throw EIniFileException(FormatText(L"%s に書き込めません", {FFileName}));
    }
    if (attributes == INVALID_FILE_ATTRIBUTES && GetLastError() == ERROR_FILE_NOT_FOUND) {
        TKernelHandle file(CreateFileW(FFileName.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                                       FILE_ATTRIBUTE_NORMAL, nullptr));
        if (file) {
            const unsigned char bom[2] = {0xFF, 0xFE};
            DWORD written = 0;
            WriteFile(file.Get(), bom, 2, &written, nullptr);
        }
    }
    if (!WritePrivateProfileStringW(section.c_str(), ident.c_str(), value.c_str(), FFileName.c_str())) {
        throw EIniFileException(FormatText(L"%s に書き込めません", {FFileName}));
    }
}

void TIniFile::WriteBool(const std::wstring& section, const std::wstring& ident, bool value) {
    WriteString(section, ident, value ? L"1" : L"0");
}
