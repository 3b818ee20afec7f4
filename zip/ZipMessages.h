// Fixed message texts of the ZIP code.
#pragma once

namespace zip_msg {
inline constexpr const wchar_t* ReadError = L"zip ファイルを読み取る際にエラーが発生しました";
inline constexpr const wchar_t* WriteError = L"zip ファイルに書き込む際にエラーが発生しました";
inline constexpr const wchar_t* InvalidLocalHeader = L"Zip ローカル ヘッダーのシグネチャが無効です";
inline constexpr const wchar_t* InvalidCentralHeader = L"Zip セントラル ヘッダーのシグネチャが無効です";
// The %s takes the compression method that has no registered handler.
inline constexpr const wchar_t* NoCompressionHandler = L"圧縮方法のサポートが登録されていません: %s";
inline constexpr const wchar_t* NoFileOpen = L"ファイルは開いておく必要があります";
inline constexpr const wchar_t* NoFileOpenWrite = L"ファイルは書き込み用に開いておく必要があります";
inline constexpr const wchar_t* NoFileOpenRead = L"ファイルは読み取り用に開いておく必要があります";
inline constexpr const wchar_t* FileNotEmpty = L"Zip ファイルは空でなければなりません";
inline constexpr const wchar_t* InvalidArgument = L"引数が無効です";
inline constexpr const wchar_t* FileNotFound = L"指定されたファイルが見つかりません";
inline constexpr const wchar_t* StreamReadError = L"ストリームからの読み取りエラー";

// Refusals of input the format as used here cannot hold or must not act on.
inline constexpr const wchar_t* UnsafeEntryName = L"展開先フォルダの外を指すエントリ名は展開できません: %s";
// OpenEntry uses this for an entry whose encryption flag is set in its central or its local
// header, passing the entry's name.
inline constexpr const wchar_t* EncryptedEntry = L"暗号化されたエントリは展開できません: %s";
inline constexpr const wchar_t* Zip64Archive = L"ZIP64 形式のアーカイブには対応していません";
// 65,535 is the most that the 16-bit entry counts of a ZIP end record can hold without ZIP64.
inline constexpr const wchar_t* TooManyEntries = L"Zip ファイルのエントリ数が上限 (65,535) を超えます";
// 4,294,967,295 is the largest value that the 32-bit size fields of ZIP headers can hold without
// ZIP64.
inline constexpr const wchar_t* EntryTooLarge =
    L"4,294,967,295 バイト (4 GiB - 1) 以上のデータは Zip ファイルに格納できません: %s";
inline constexpr const wchar_t* ArchiveTooLarge =
    L"Zip ファイルの大きさが ZIP64 なしで扱える上限 (4,294,967,294 バイト) を超えます";
// Names, extra fields and comments each have a 16-bit length field in the ZIP headers.
inline constexpr const wchar_t* FieldTooLong = L"エントリの名前・拡張フィールド・コメントは 65,535 バイト以下でなければなりません: %s";
inline constexpr const wchar_t* EmptyFolder = L"フォルダが指定されていません";

// Faults of an archive found before, or instead of, writing its entries.
inline constexpr const wchar_t* CrcMismatch = L"エントリ %s のデータが壊れています (CRC-32 が一致しません)";
// The second %s is the recorded size in bytes, as text.
inline constexpr const wchar_t* SizeMismatch = L"エントリ %s のデータが記録されたサイズ (%s バイト) どおりに読み取れません";
inline constexpr const wchar_t* CorruptData = L"エントリ %s のデータを展開できません: %s";
inline constexpr const wchar_t* UnsupportedMethod = L"エントリ %s の圧縮方法 (%s) には対応していません";
inline constexpr const wchar_t* BadLocalHeader = L"エントリ %s のローカル ヘッダーを読み取れません: %s";
inline constexpr const wchar_t* InvalidNameChars = L"エントリ名 %s にパスに使えない文字が含まれています";
// CheckEntryName fills the first %s with the entry's name and the second with the segment at
// fault. TrailingDot, TrailingSpace and ShortNameAlias take the same two arguments.
inline constexpr const wchar_t* DeviceName = L"エントリ名 %s の %s は Windows のデバイス名のため、ファイルやフォルダの名前にできません";
inline constexpr const wchar_t* TrailingDot =
    L"エントリ名 %s の「%s」は末尾がピリオドのため、Windows ではその名前のまま作成できません";
inline constexpr const wchar_t* TrailingSpace =
    L"エントリ名 %s の「%s」は末尾が空白のため、Windows ではその名前のまま作成できません";
// The third %s is kMaxNameLength as text.
inline constexpr const wchar_t* NameTooLong =
    L"エントリ名 %s の「%s」は %s 文字より長いため、Windows ではファイルやフォルダの名前にできません";
inline constexpr const wchar_t* ShortNameAlias =
    L"エントリ名 %s の %s は Windows が作る 8.3 形式の短い名前の形のため、別のファイルを指すおそれがあり展開できません";
inline constexpr const wchar_t* UndecodableName =
    L"エントリ名のバイト列 %s は %s として正しくないため、書かれたとおりの名前で展開できません";
inline constexpr const wchar_t* PathTooLong =
    L"エントリ %s の展開先 %s は長すぎるため作成できません (%s 文字、上限 %s 文字)";
// Walk passes the entry that already holds the path first and the later entry second.
inline constexpr const wchar_t* DuplicateEntry = L"エントリ %s と %s は同じファイルに展開されます";
// In every call from Walk, the first %s is the entry that writes the file and the second is the
// entry that needs a folder there.
inline constexpr const wchar_t* FileFolderClash = L"エントリ %s は、エントリ %s が作るフォルダと同じ名前のファイルです";
// What already stands in the folder where unpacking writes.
inline constexpr const wchar_t* FileInTheWay = L"%s のフォルダ %s の場所にはファイル %s があります";
// Walk uses this for a folder that an entry names itself. FileInTheWay is used for an implied
// folder and also names the entry below it.
inline constexpr const wchar_t* FileWhereFolderEntryGoes = L"フォルダ %s を作る場所にはファイル %s があります";
inline constexpr const wchar_t* FolderInTheWay = L"%s を書き込む場所にはフォルダ %s があります";
// The first %s is the entry's name, and the second is the full path of the read-only file.
inline constexpr const wchar_t* ReadOnlyInTheWay = L"%s が置き換える %s は読み取り専用です";
// A rename refused after every file was written and found replaceable.
inline constexpr const wchar_t* PartlyReplaced =
    L"ファイル \"%s\" を置き換えられません。%s\n次のファイルはすでに新しい版に置き換わっています: %s";
inline constexpr const wchar_t* MoreNewFiles = L" ほか %s 個";
inline constexpr const wchar_t* EntrySeek = L"エントリ %s のデータは先頭から順にしか読み取れません";
inline constexpr const wchar_t* OverlappingEntries = L"エントリ %s と %s のデータが重なっています";
}  // namespace zip_msg
