#include "UnpackPlan.h"

#include "FileSystem.h"

std::wstring TUnpackPlan::BaseOf(const std::wstring& folder) {
    return folder.empty() ? folder : IncludeTrailingDelimiter(folder);
}

void TUnpackPlan::Start(const std::wstring& folder, size_t entries) {
    FBase = folder;
    FFinished = false;
    FFolders.clear();
    FEntries.assign(entries, TEntry{});
}

int32_t TUnpackPlan::AddFolder(std::string_view pathUtf8, int32_t parent) {
    FFolders.push_back({pathUtf8, parent});
    return static_cast<int32_t>(FFolders.size() - 1);
}

void TUnpackPlan::SetEntry(int32_t entry, int32_t folder, bool replaces) {
    const auto at = static_cast<size_t>(entry);
    if (at >= FEntries.size()) FEntries.resize(at + 1);
    FEntries[at] = {folder, replaces};
}

bool TUnpackPlan::IsFor(const std::wstring& folder, size_t entries) const {
    return FFinished && FBase == folder && FEntries.size() == entries;
}

const TUnpackPlan::TEntry& TUnpackPlan::Entry(int32_t entry) const {
    static const TEntry kNothingToMake;
    const auto at = static_cast<size_t>(entry);
    return at < FEntries.size() ? FEntries[at] : kNothingToMake;
}
