// A fresh folder under the system's temporary folder, removed with everything
// in it (read-only files too) when the object goes.
#pragma once

#include <string>

class TTempFolder {
public:
    TTempFolder();
    ~TTempFolder();
    TTempFolder(const TTempFolder&) = delete;
    TTempFolder& operator=(const TTempFolder&) = delete;

    // The folder's full name without a trailing delimiter.
    const std::wstring& Path() const { return FPath; }
    // A name below the folder; '/' in Name stands for the system's delimiter.
    std::wstring operator/(const std::wstring& name) const;
    // The same for a UTF-8 name.
    std::wstring operator/(const std::string& utf8Name) const;

private:
    std::wstring FPath;
};
