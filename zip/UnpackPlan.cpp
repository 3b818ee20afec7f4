/*
 * Records, per entry, whether its file replaces something and the shallowest folder it makes,
 * tagged with the folder and archive identity it was made for so a later unpacking can tell
 * whether it still applies.
 */
#include "UnpackPlan.h"

#include <algorithm>

#include "FileSystem.h"

std::wstring TUnpackPlan::BaseOf(const std::wstring& folder) {
    return folder.empty() ? folder : IncludeTrailingDelimiter(folder);
}

void TUnpackPlan::Start(const std::wstring& folder, const TArchiveIdentity& archive, size_t entries) {
    FBase = folder;
    FArchive = archive;
    FFinished = false;
    // Resets any earlier plan; every entry starts as making no folder and replacing nothing.
    FEntries.assign(entries, TEntry{});
}

void TUnpackPlan::SetReplaces(int32_t entry, bool replaces) {
    const auto at = static_cast<size_t>(entry);
    if (at >= FEntries.size()) FEntries.resize(at + 1);
    FEntries[at].Replaces = replaces;
}

void TUnpackPlan::MakesFolder(int32_t entry, size_t segment) {
    const auto at = static_cast<size_t>(entry);
    if (at >= FEntries.size()) FEntries.resize(at + 1);
    // A name of 65,535 bytes has fewer segments than that.
    const auto from = static_cast<uint16_t>(std::min<size_t>(segment, kMakesNone - 1));
    // Keeps the shallowest segment: calls with 3 then 1 leave 1; clamping below kMakesNone keeps a
    // real segment from reading as none.
    FEntries[at].MakeFrom = std::min(FEntries[at].MakeFrom, from);
}

bool TUnpackPlan::IsFor(const std::wstring& folder, const TArchiveIdentity& archive) const {
    return FFinished && FBase == folder && FArchive == archive && FEntries.size() == archive.EntryCount;
}

TUnpackPlan::TEntry TUnpackPlan::Entry(int32_t entry) const {
    const auto at = static_cast<size_t>(entry);
    // An entry outside the plan reads as making nothing and replacing nothing.
    return at < FEntries.size() ? FEntries[at] : TEntry{};
}
