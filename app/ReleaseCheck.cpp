#include "ReleaseCheck.h"

#include <windows.h>

#include <optional>
#include <unordered_set>

#include "Exceptions.h"
#include "Forms.h"
#include "FileNameRules.h"
#include "HeldRelease.h"
#include "SysUtilsWin.h"

namespace {

const std::wstring Untouched = L"\nアプリには手を付けていません";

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

// The path relative to Folder, with '\' separators; none when it is not
// below Folder.
std::optional<std::wstring> PathBelow(const std::wstring& path, const std::wstring& folder) {
    const std::vector<std::wstring> inner = Segments(FullLongPathName(path));
    const std::vector<std::wstring> outer = Segments(FullLongPathName(folder));
    if (inner.size() <= outer.size()) return std::nullopt;
    for (size_t i = 0; i < outer.size(); ++i)
        if (!SameFileName(inner[i], outer[i])) return std::nullopt;
    std::wstring relative;
    for (size_t i = outer.size(); i < inner.size(); ++i) {
        if (!relative.empty()) relative += L'\\';
        relative += inner[i];
    }
    return relative;
}

// A file or folder of the run, with the words that name it in a refusal.
struct TGuarded {
    std::wstring Key;  // FileNameKey of its path below the tool's folder
    std::wstring Named;
};

std::vector<TGuarded> Guarded(const std::wstring& archive, const std::wstring& folder, const TRunFiles& run) {
    const std::pair<std::wstring, std::wstring> paths[] = {
        {run.ToolExecutable, FormatText(L"このツールの実行ファイル %s", {run.ToolExecutable})},
        {archive, FormatText(L"ダウンロードしたリリース自身 %s", {archive})},
        {run.BackupArchive, FormatText(L"この実行のバックアップ %s", {run.BackupArchive})},
        {run.BackupFolder, FormatText(L"バックアップフォルダ %s の中", {run.BackupFolder})},
        {run.RunLock, FormatText(L"この実行のロックファイル %s", {run.RunLock})},
    };
    std::vector<TGuarded> guarded;
    for (const auto& [path, named] : paths) {
        if (path.empty()) continue;
        if (std::optional<std::wstring> relative = PathBelow(path, folder))
            guarded.push_back({FileNameKey(*relative), named});
    }
    return guarded;
}

// The guarded file or folder that writing File would touch: it, or one below it.
const TGuarded* Touched(const std::wstring& file, const std::vector<TGuarded>& guarded) {
    const std::wstring key = FileNameKey(file);
    for (const TGuarded& g : guarded)
        if (key == g.Key || key.starts_with(g.Key + L"\\")) return &g;
    return nullptr;
}

// What stands in the folder already and would stop the unpacking half-way:
// a folder where a file goes, a file where a folder goes, a read-only file
// that cannot be replaced. Empty when nothing does.
std::wstring InTheWay(const std::wstring& folder, const std::wstring& file, std::unordered_set<std::wstring>& seenFolders) {
    const std::wstring base = folder.empty() || folder.back() == L'\\' ? folder : folder + L'\\';
    for (size_t at = file.find(L'\\'); at != std::wstring::npos; at = file.find(L'\\', at + 1)) {
        const std::wstring part = file.substr(0, at);
        if (!seenFolders.insert(FileNameKey(part)).second) continue;
        const DWORD attributes = GetFileAttributesW((base + part).c_str());
        if (attributes != INVALID_FILE_ATTRIBUTES && !(attributes & FILE_ATTRIBUTE_DIRECTORY))
            return FormatText(L"%s のフォルダ %s の場所にはファイル %s があります", {file, part, base + part});
    }
    const DWORD attributes = GetFileAttributesW((base + file).c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES) return {};
    if (attributes & FILE_ATTRIBUTE_DIRECTORY)
        return FormatText(L"%s を書き込む場所にはフォルダ %s があります", {file, base + file});
    if (attributes & FILE_ATTRIBUTE_READONLY)
        return FormatText(L"%s が置き換える %s は読み取り専用です", {file, base + file});
    return {};
}

}  // namespace

std::wstring TargetPathInFolder(const std::wstring& Target, const std::wstring& Folder) {
    std::optional<std::wstring> relative = PathBelow(Target, Folder);
    if (!relative) {
        throw Exception(FormatText(L"%s はこのツールのフォルダ %s の外にあるため更新できません"
                                   L"（リリースはこのツールのフォルダに解凍されます）",
                                   {Target, Folder}));
    }
    return *relative;
}

std::vector<TZipOutputFile> CheckRelease(THeldRelease& Release, const std::wstring& Folder,
                                         const std::wstring& Executable, const TRunFiles& RunFiles) {
    const std::wstring& archive = Release.FileName();
    std::vector<TZipOutputFile> files;
    try {
        files = Release.Verify(Folder);
    } catch (const std::exception& error) {
        throw Exception(FormatText(L"ダウンロードしたリリース %s は使えません: %s",
                                   {archive, TApplication::ExceptionMessage(error)}) +
                        Untouched);
    }
    const std::vector<TGuarded> guarded = Guarded(archive, Folder, RunFiles);
    std::unordered_set<std::wstring> seenFolders;
    bool found = false;
    for (const TZipOutputFile& file : files) {
        if (const TGuarded* touched = Touched(file.Path, guarded)) {
            throw Exception(FormatText(L"ダウンロードしたリリース %s は使えません: %s は%sに書き込もうとしています",
                                       {archive, file.Path, touched->Named}) +
                            Untouched);
        }
        if (const std::wstring obstacle = InTheWay(Folder, file.Path, seenFolders); !obstacle.empty())
            throw Exception(FormatText(L"ダウンロードしたリリース %s は使えません: %s", {archive, obstacle}) + Untouched);
        found = found || SameFileName(file.Path, Executable);
    }
    if (!found) {
        throw Exception(FormatText(L"ダウンロードしたリリース %s に %s が含まれていません", {archive, Executable}) +
                        Untouched);
    }
    return files;
}
