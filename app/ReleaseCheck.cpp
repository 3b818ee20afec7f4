/*
 * Before anything is written, the run's own files that lie below the tool's folder are turned into
 * output keys. One walk of the release's outputs then refuses any node that would write one of
 * them or write beneath it. The same walk collects each file's size, the size of the executable
 * now on disk, and the paths to name. Any failure while reading or walking is reworded with the
 * release's address, and a release that lacks the executable is refused after that.
 */
#include "ReleaseCheck.h"

#include <windows.h>

#include <algorithm>
#include <optional>

#include "CodePage.h"
#include "Exceptions.h"
#include "FileNameRules.h"
#include "Forms.h"
#include "HeldRelease.h"
#include "SysUtilsWin.h"
#include "ZipOutputs.h"

namespace {

// Appended on its own line to each refusal of CheckRelease.
const std::wstring Untouched = L"\nアプリには手を付けていません";
// The number of files besides the executable that are named; any further files are only counted.
constexpr size_t NamedOtherFiles = 5;

// The non-empty segments of a full path.
std::vector<std::wstring_view> Parts(const std::wstring& path) {
    std::vector<std::wstring_view> parts = PathSegments(path);
    // Empty segments, such as one from a trailing or doubled separator, never take part in the
    // comparison.
    std::erase_if(parts, [](std::wstring_view part) { return part.empty(); });
    return parts;
}

// The path relative to Folder, with '\' separators; none when it is not
// below Folder.
std::optional<std::wstring> PathBelow(const std::wstring& path, const std::wstring& folder) {
    // Both paths pass through FullLongPathName before splitting, so each side is compared in the
    // same form.
    const std::wstring fullPath = FullLongPathName(path), fullFolder = FullLongPathName(folder);
    const std::vector<std::wstring_view> inner = Parts(fullPath), outer = Parts(fullFolder);
    // The folder itself, or any shorter path, is not below it.
    if (inner.size() <= outer.size()) return std::nullopt;
    for (size_t i = 0; i < outer.size(); ++i)
        if (!SameFileName(std::wstring(inner[i]), std::wstring(outer[i]))) return std::nullopt;
    std::wstring relative;
    // The remaining parts are joined with '\': C:\T\a\b below C:\T gives a\b.
    for (size_t i = outer.size(); i < inner.size(); ++i) {
        if (!relative.empty()) relative += L'\\';
        relative += inner[i];
    }
    return relative;
}

// A file or folder of the run, with the words that name it in a refusal.
struct TGuarded {
    // Made by TZipOutputs::KeyOf, the same form as a node's Key, so the two compare directly.
    std::string Key;  // of its path below the tool's folder
    std::wstring Named;
    bool Folder;      // what lies below it is guarded, not the folder itself
};

// Empty paths are skipped, and paths outside the tool's folder are dropped because no release can
// reach them.
std::vector<TGuarded> Guarded(const std::wstring& archive, const std::wstring& folder, const TRunFiles& run) {
    const struct {
        const std::wstring& Path;
        std::wstring Named;
        bool Folder;
    } paths[] = {
        {run.ToolExecutable, FormatText(L"このツールの実行ファイル %s", {run.ToolExecutable}), false},
        {archive, FormatText(L"ダウンロードしたリリース自身 %s", {archive}), false},
        {run.BackupArchive, FormatText(L"この実行のバックアップ %s", {run.BackupArchive}), false},
        {run.BackupFolder, FormatText(L"バックアップフォルダ %s の中", {run.BackupFolder}), true},
        {run.RunLock, FormatText(L"この実行のロックファイル %s", {run.RunLock}), false},
        {run.BackupCopyFolder, FormatText(L"バックアップのコピー用フォルダ %s の中", {run.BackupCopyFolder}), true},
        {run.BackupTemporaryArchive, FormatText(L"バックアップの一時ファイル %s", {run.BackupTemporaryArchive}), false},
        {run.OwnDownload, FormatText(L"このツールのダウンロード用ファイル %s", {run.OwnDownload}), false},
    };
    std::vector<TGuarded> guarded;
    for (const auto& [path, named, isFolder] : paths) {
        if (path.empty()) continue;
        if (std::optional<std::wstring> relative = PathBelow(path, folder))
            guarded.push_back({TZipOutputs::KeyOf(*relative), named, isFolder});
    }
    return guarded;
}

// The guarded file or folder that the node would touch: it, or one below
// it; a guarded folder may be there, as a folder.
const TGuarded* Touched(const TOutputNode& node, const std::vector<TGuarded>& guarded) {
    for (const TGuarded& g : guarded) {
        // Anything the node writes beneath a guarded path hits it, whether that path is a file or
        // a folder.
        if (TZipOutputs::IsBelow(node.Key, g.Key)) return &g;
        // The same key is a hit too, except when a guarded folder meets a folder node: the release
        // may create that folder but nothing inside it.
        if (node.Key == g.Key && !(g.Folder && node.Kind == TOutputKind::Folder)) return &g;
    }
    return nullptr;
}

}  // namespace

// A Target equal to Folder is refused as well, because PathBelow needs at least one part more.
std::wstring TargetPathInFolder(const std::wstring& Target, const std::wstring& Folder) {
    std::optional<std::wstring> relative = PathBelow(Target, Folder);
    if (!relative) {
        throw Exception(FormatText(L"%s はこのツールのフォルダ %s の外にあるため更新できません"
                                   L"（リリースはこのツールのフォルダに解凍されます）",
                                   {Target, Folder}));
    }
    return *relative;
}

TCheckedRelease CheckRelease(THeldRelease& Release, const std::wstring& Folder, const std::wstring& Executable,
                             const TRunFiles& RunFiles) {
    const std::wstring& archive = Release.FileName();
    const std::vector<TGuarded> guarded = Guarded(archive, Folder, RunFiles);
    // Compared with each file node's key to find the executable that is replaced.
    const std::string executable = TZipOutputs::KeyOf(Executable);

    // Path views strings held by the outputs, so the naming loop has to run inside the try block,
    // where the outputs live.
    struct TWrite {
        int32_t Entry;
        std::string_view Path;  // while the outputs live
        bool Executable;
    };
    TCheckedRelease checked;
    bool found = false;
    try {
        // Failures in Verify, and the refusals thrown from the walk, all reach the catch below.
        TZipOutputs outputs = Release.Verify(Folder);
        std::vector<TWrite> writes;
        writes.reserve(outputs.FileCount());
        checked.Sizes.reserve(outputs.FileCount());
        // One walk of what the release writes, asking the disk what stands there.
        outputs.Walk(
            [&](const TOutputNode& node) {
                if (const TGuarded* touched = Touched(node, guarded)) {
                    throw EZipException(
                        FormatText(L"%s は%sに書き込もうとしています", {node.EntryPath(), touched->Named}));
                }
                if (node.Kind != TOutputKind::File) return;
                const bool isExecutable = node.Key == executable;
                if (isExecutable) {
                    found = true;
                    // Freed is the size of the file standing there now, which is deleted before
                    // unpacking; Sizes records the release's own size for it.
                    checked.Freed = static_cast<uint64_t>(node.Standing.Size);
                }
                checked.Sizes.push_back(static_cast<uint64_t>(node.Size));
                writes.push_back({node.Entry, node.PathUtf8, isExecutable});
            },
            Folder, StandingAt);
        // Named in the order of the entries.
        std::sort(writes.begin(), writes.end(), [](const TWrite& a, const TWrite& b) { return a.Entry < b.Entry; });
        for (const TWrite& write : writes) {
            if (write.Executable) continue;
            // Every other file is counted, but only the first NamedOtherFiles by entry index are
            // named: with 8 others there are 5 names and a count of 8.
            if (checked.OtherFileCount++ < NamedOtherFiles) checked.OtherFiles.push_back(FromUtf8(write.Path));
        }
        checked.Plan = outputs.TakePlan();
    } catch (const std::exception& error) {
        throw Exception(FormatText(L"ダウンロードしたリリース %s は使えません: %s",
                                   {Release.Address(), TApplication::ExceptionMessage(error)}) +
                        Untouched);
    }
    // This check sits outside the try block, so its message is not wrapped a second time as an
    // unusable release.
    if (!found) {
        throw Exception(FormatText(L"ダウンロードしたリリース %s に %s が含まれていません", {Release.Address(), Executable}) +
                        Untouched);
    }
    return checked;
}
