#include "ReleaseCheck.h"

#include <windows.h>

#include "Exceptions.h"
#include "Forms.h"
#include "FileNameRules.h"
#include "Paths.h"
#include "ZipFiles.h"

namespace {

// The full, long form of a path: ".", "..", '/' and short names resolved,
// so that it compares segment by segment with another.
std::wstring Normalised(const std::wstring& path) {
    DWORD size = GetFullPathNameW(path.c_str(), 0, nullptr, nullptr);
    if (size == 0) return path;
    std::wstring full(size, L'\0');
    size = GetFullPathNameW(path.c_str(), size, full.data(), nullptr);
    full.resize(size);
    DWORD longSize = GetLongPathNameW(full.c_str(), nullptr, 0);
    if (longSize == 0) return full;
    std::wstring longPath(longSize, L'\0');
    longSize = GetLongPathNameW(full.c_str(), longPath.data(), longSize);
    if (longSize == 0 || longSize >= longPath.size()) return full;
    longPath.resize(longSize);
    return longPath;
}

std::vector<std::wstring> Segments(const std::wstring& path) {
    std::vector<std::wstring> segments;
    std::wstring segment;
    for (wchar_t c : path + L"\\") {
        if (c != L'\\') {
            segment += c;
        } else if (!segment.empty()) {
            segments.push_back(segment);
            segment.clear();
        }
    }
    return segments;
}

}  // namespace

std::wstring TargetPathInFolder(const std::wstring& Target, const std::wstring& Folder) {
    const std::vector<std::wstring> target = Segments(Normalised(Target));
    const std::vector<std::wstring> folder = Segments(Normalised(Folder));
    bool inside = target.size() > folder.size();
    for (size_t i = 0; inside && i < folder.size(); ++i) inside = SameFileName(target[i], folder[i]);
    if (!inside) {
        throw Exception(FormatText(L"%s はこのツールのフォルダ %s の外にあるため更新できません"
                                   L"（リリースはこのツールのフォルダに解凍されます）",
                                   {Target, Folder}));
    }
    std::wstring relative;
    for (size_t i = folder.size(); i < target.size(); ++i) {
        if (!relative.empty()) relative += L'\\';
        relative += target[i];
    }
    return relative;
}

std::vector<std::wstring> CheckRelease(const std::wstring& Archive, const std::wstring& Folder,
                                       const std::wstring& Executable) {
    const std::wstring untouched = L"\nアプリには手を付けていません";
    std::vector<TZipOutputFile> files;
    try {
        files = VerifyZipFile(Archive, Folder);
    } catch (const std::exception& error) {
        throw Exception(FormatText(L"ダウンロードしたリリース %s は使えません: %s",
                                   {Archive, TApplication::ExceptionMessage(error)}) +
                        untouched);
    }
    std::vector<std::wstring> others;
    bool found = false;
    for (const TZipOutputFile& file : files) {
        if (SameFileName(file.Path, Executable)) {
            found = true;
        } else {
            others.push_back(file.Path);
        }
    }
    if (!found) {
        throw Exception(FormatText(L"ダウンロードしたリリース %s に %s が含まれていません", {Archive, Executable}) +
                        untouched);
    }
    return others;
}
