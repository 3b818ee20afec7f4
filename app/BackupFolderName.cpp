/*
 * Turns the verdict of CheckRelativeName on the backup folder name from the settings into an
 * Exception. The message names the setting's value and adds a Japanese reason that Reason picks
 * for the fault found.
 */
#include "BackupFolderName.h"

#include "Exceptions.h"
#include "FileNameRules.h"

namespace {

// Gives one sentence per fault and quotes check.Segment, the offending part of the path, where the
// fault lies in one part. The text for None is empty, and CheckBackupFolderName never asks for it
// because it returns first.
std::wstring Reason(const TNameCheck& check) {
    switch (check.Fault) {
        case TNameFault::None:
            break;
        case TNameFault::Outside:
            return L"対象アプリのフォルダからの相対パスでなければなりません（\\ で始まる名前、ドライブ名や : は使えません）";
        case TNameFault::ForbiddenCharacter:
            return FormatText(L"「%s」にパスに使えない文字 (< > : \" | ? * や制御文字) が含まれています", {check.Segment});
        case TNameFault::DeviceName:
            return FormatText(L"「%s」は Windows のデバイス名のため、フォルダの名前にできません", {check.Segment});
        case TNameFault::TrailingDot:
            return FormatText(L"「%s」は末尾がピリオドのため、Windows ではその名前のまま作成できません", {check.Segment});
        case TNameFault::TrailingSpace:
            return FormatText(L"「%s」は末尾が空白のため、Windows ではその名前のまま作成できません", {check.Segment});
        case TNameFault::TooLong:
            // The limit kMaxNameLength is written into the text as a decimal number.
            return FormatText(L"「%s」は %s 文字より長いため、フォルダの名前にできません",
                              {check.Segment, std::to_wstring(kMaxNameLength)});
        case TNameFault::ShortNameAlias:
            return FormatText(L"「%s」は Windows が作る 8.3 形式の短い名前の形のため、別のフォルダを指すおそれがあります",
                              {check.Segment});
    }
    // Reached for None and for any fault value that the switch does not name.
    return {};
}

}  // namespace

void CheckBackupFolderName(const std::wstring& Name) {
    const TNameCheck check = CheckRelativeName(Name, true);
    if (check.Fault == TNameFault::None) return;
    throw Exception(FormatText(L"設定のバックアップ先フォルダ名「%s」は使えません: %s", {Name, Reason(check)}));
}
