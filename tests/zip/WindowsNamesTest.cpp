// The name rule against Windows itself: what it accepts is created under
// exactly that name, what it refuses cannot be, and two paths are one file
// exactly when their keys are equal. Paths past MAX_PATH are refused by the
// check (Wine creates them, Windows does not).
#include <windows.h>

#include "FileNameRules.h"
#include "ZipFiles.h"
#include "ZipMessages.h"
#include "ZipNames.h"
#include "ZipTestSupport.h"

namespace {

// The exact names of a folder's entries.
std::vector<std::wstring> Listing(const std::wstring& folder) {
    std::vector<std::wstring> names;
    WIN32_FIND_DATAW found{};
    HANDLE search = FindFirstFileW((folder + L"\\*").c_str(), &found);
    if (search == INVALID_HANDLE_VALUE) return names;
    do {
        const std::wstring name = found.cFileName;
        if (name != L"." && name != L"..") names.push_back(name);
    } while (FindNextFileW(search, &found));
    FindClose(search);
    return names;
}

std::vector<std::wstring> Segments(const std::wstring& path) {
    std::vector<std::wstring> segments;
    std::wstring segment;
    for (wchar_t c : path + L"/") {
        if (c != L'/' && c != L'\\') {
            segment += c;
        } else if (!segment.empty()) {
            segments.push_back(segment);
            segment.clear();
        }
    }
    return segments;
}

// Creates the relative path below the folder as it is written, its
// folders first, the file opened with Disposition; false when Windows
// refuses a step.
bool Create(const std::wstring& folder, const std::wstring& path, const std::string& content,
            DWORD disposition = CREATE_NEW) {
    const std::vector<std::wstring> segments = Segments(path);
    std::wstring at = folder;
    for (size_t i = 0; i + 1 < segments.size(); ++i) {
        at += L"\\" + segments[i];
        if (!CreateDirectoryW(at.c_str(), nullptr) && GetLastError() != ERROR_ALREADY_EXISTS) return false;
    }
    at += L"\\" + segments.back();
    HANDLE file = CreateFileW(at.c_str(), GENERIC_WRITE, 0, nullptr, disposition, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) return false;
    DWORD written = 0;
    const bool ok = WriteFile(file, content.data(), static_cast<DWORD>(content.size()), &written, nullptr);
    CloseHandle(file);
    return ok && written == content.size();
}

// True when every segment of the path stands below the folder under
// exactly its written name ("." segments name the folder they stand in).
bool StandsAsWritten(const std::wstring& folder, const std::wstring& path) {
    std::wstring at = folder;
    for (const std::wstring& segment : Segments(path)) {
        if (segment == L".") continue;
        const std::vector<std::wstring> names = Listing(at);
        if (std::find(names.begin(), names.end(), segment) == names.end()) return false;
        at += L"\\" + segment;
    }
    return true;
}

int CountFiles(const std::wstring& folder) {
    int count = 0;
    for (const std::wstring& name : Listing(folder)) {
        const std::wstring path = folder + L"\\" + name;
        count += IsFolder(path) ? CountFiles(path) : 1;
    }
    return count;
}

class AcceptedNameTest : public ::testing::TestWithParam<const char*> {};

TEST_P(AcceptedNameTest, IsCreatedAndReadBackUnderExactlyThatName) {
    const std::wstring name = FromUtf8(GetParam());
    ASSERT_EQ(static_cast<int>(CheckRelativeName(name).Fault), static_cast<int>(TNameFault::None));
    TTempFolder dir;
    ASSERT_TRUE(Create(dir.Path(), name, GetParam())) << "Windows refused " << GetParam();
    EXPECT_TRUE(StandsAsWritten(dir.Path(), name));
    EXPECT_EQ(ReadBytes(dir.Path() + L"\\" + name), GetParam());
}

INSTANTIATE_TEST_SUITE_P(Names, AcceptedNameTest,
                         ::testing::Values("readme.txt", "データ.bin", "a b.txt", ".hidden", "a.b.c", "NULL.txt",
                                           "CONSOLE", "COM10.txt", "LPT.txt", "x.nul", "auxiliary/x", "long~name.txt",
                                           "a~b.html", "~$report.docx", "a b~1.txt", "sub dir/file.txt",
                                           "ソフト/表.txt", "αβγ.txt", "ａｂｃ全角.txt", "a~b.txt", "./x.txt",
                                           "a/./b.txt", "CLOCK$", "データ一覧表~2.csv"),
                         [](const auto& info) { return SafeCaseName(info.index, info.param); });

class RefusedNameTest : public ::testing::TestWithParam<const char*> {};

TEST_P(RefusedNameTest, CannotBeCreatedAsWritten) {
    const std::wstring name = FromUtf8(GetParam());
    ASSERT_NE(static_cast<int>(CheckRelativeName(name).Fault), static_cast<int>(TNameFault::None));
    TTempFolder dir;
    const bool created = Create(dir.Path(), name, "data");
    EXPECT_FALSE(created && StandsAsWritten(dir.Path(), name)) << GetParam() << " stands as written";
}

INSTANTIATE_TEST_SUITE_P(Names, RefusedNameTest,
                         ::testing::Values("NUL.txt", "nul", "sub/CON/a.txt", "aux.log", "a*b.txt", "q?.txt",
                                           "a<b.txt", "dir /x.txt", "dir./x.txt", "x.", "name.txt ", "CONIN$",
                                           "conout$.txt", "sub/CONIN$/a.txt"),
                         [](const auto& info) { return SafeCaseName(info.index, info.param); });

// Which segments of dots and spaces Windows resolves and which it keeps as
// names, as GetFullPathNameW shows it (Wine and Windows agree on these; Wine
// alone turns a "..." inside a path into ".."). Only an exact ".." is the
// parent; a name it keeps is refused for its trailing dot or space, even
// where ".." is allowed; where it resolves, the key agrees.
struct FullPathCase {
    const wchar_t* path;      // below C:\t
    const wchar_t* resolved;  // what GetFullPathNameW gives, below C:\t
    TNameFault fault;         // with ".." allowed
    friend void PrintTo(const FullPathCase& c, std::ostream* out) { *out << ToUtf8(c.path); }
};

class FullPathTest : public ::testing::TestWithParam<FullPathCase> {};

// True when a segment made of dots and spaces alone stands in the path.
bool KeepsDotsAndSpaces(const std::wstring& path) {
    for (const std::wstring& segment : Segments(path))
        if (segment.find_first_not_of(L". ") == std::wstring::npos) return true;
    return false;
}

TEST_P(FullPathTest, OnlyAnExactParentIsResolved) {
    const auto& c = GetParam();
    const std::wstring base = L"C:\\t";
    wchar_t full[MAX_PATH];
    const DWORD n = GetFullPathNameW((base + L"\\" + c.path).c_str(), MAX_PATH, full, nullptr);
    ASSERT_GT(n, 0u);
    EXPECT_EQ(ToUtf8(full), ToUtf8(*c.resolved ? base + L"\\" + c.resolved : base));
    EXPECT_EQ(static_cast<int>(CheckRelativeName(c.path, true).Fault), static_cast<int>(c.fault)) << ToUtf8(c.path);
    if (!KeepsDotsAndSpaces(c.resolved)) {
        EXPECT_EQ(ToUtf8(FileNameKey(c.path)), ToUtf8(FileNameKey(c.resolved))) << ToUtf8(c.path);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Segments, FullPathTest,
    ::testing::Values(FullPathCase{L"a\\..\\b", L"b", TNameFault::None},
                      FullPathCase{L"a\\..", L"", TNameFault::None},
                      FullPathCase{L"a\\.. \\b", L"a\\.. \\b", TNameFault::TrailingSpace},
                      FullPathCase{L"a\\... \\b", L"a\\... \\b", TNameFault::TrailingSpace},
                      FullPathCase{L"a\\. \\b", L"a\\. \\b", TNameFault::TrailingSpace},
                      // A last segment loses its dots and spaces: the folder it stands in.
                      FullPathCase{L"a\\.. ", L"a\\", TNameFault::TrailingSpace},
                      FullPathCase{L"a\\...", L"a\\", TNameFault::TrailingDot},
                      FullPathCase{L"a\\... ", L"a\\", TNameFault::TrailingSpace}),
    [](const auto& info) { return SafeCaseName(info.index, ToUtf8(info.param.path)); });

// A short name opens the long file it belongs to: the rule refuses every
// name of the form Windows gives short names (LONGAP~1.DLL, データ~1.CSV:
// the base cut to fit, '~' and a number). Such a name is an ordinary one to
// create where no long name owns it. Wine hashes its short names into
// another form (LONG~BJ3.DLL, ____~KSF.CSV), which Windows never makes, so
// the rule lets that one pass. Which of the two forms the file system gave
// is read from the alias itself: digits alone after its '~'.
bool HasNumberedTail(const std::wstring& alias) {
    const std::wstring base = alias.substr(0, alias.find(L'.'));
    const std::size_t tilde = base.rfind(L'~');
    return tilde != std::wstring::npos && tilde + 1 < base.size() &&
           base.find_first_not_of(L"0123456789", tilde + 1) == std::wstring::npos;
}

class ShortNameTest : public ::testing::TestWithParam<const char*> {};

TEST_P(ShortNameTest, TheFormWindowsGivesIsRefused) {
    TTempFolder dir;
    const std::wstring longName = FromUtf8(GetParam());
    WriteBytes(dir.Path() + L"\\" + longName, "library");
    wchar_t shortPath[MAX_PATH];
    ASSERT_GT(GetShortPathNameW((dir.Path() + L"\\" + longName).c_str(), shortPath, MAX_PATH), 0u);
    const std::wstring alias = FileNamePart(shortPath);
    ASSERT_NE(alias, longName);
    EXPECT_EQ(ReadBytes(dir.Path() + L"\\" + alias), "library") << "the alias opens the long file";
    const TNameFault expected = HasNumberedTail(alias) ? TNameFault::ShortNameAlias : TNameFault::None;
    EXPECT_EQ(static_cast<int>(CheckRelativeName(alias).Fault), static_cast<int>(expected)) << ToUtf8(alias);
}

INSTANTIATE_TEST_SUITE_P(LongNames, ShortNameTest,
                         ::testing::Values("LongApplication.dll", "データ一覧表.csv", "café au lait.txt",
                                           "Документация.txt", "Αρχειοθήκη.txt", "Änderungen.txt"),
                         [](const auto& info) { return SafeCaseName(info.index, info.param); });

// The aliases Windows gives those long names, on a Japanese system and on
// Russian, Greek and German ones: refused, yet ordinary names where no long
// name owns them.
TEST(WindowsShortNameTest, IsRefusedYetCreatable) {
    TTempFolder dir;
    for (const char* name : {"LONGAP~1.DLL", "データ~1.CSV", "x~12.txt", "ДОКУМЕ~1.TXT", "ΑΡΧΕΙΟ~1.TXT", "ÄNDERU~1.TXT"}) {
        EXPECT_EQ(static_cast<int>(CheckRelativeName(FromUtf8(name)).Fault), static_cast<int>(TNameFault::ShortNameAlias))
            << name;
        EXPECT_TRUE(Create(dir.Path(), FromUtf8(name), "own")) << "Windows refused " << name;
    }
}

// A name may be as long as kMaxNameLength and no longer, in a folder's name
// as in a file's.
TEST(NameLengthTest, TheLongestNameIsCreatedAndOneMoreUnitIsNot) {
    TTempFolder dir;
    const std::wstring longest(kMaxNameLength, L'n'), over(kMaxNameLength + 1, L'n');
    for (const std::wstring& name : {longest, std::wstring(kMaxNameLength, L'd') + L"/x.txt"}) {
        ASSERT_EQ(static_cast<int>(CheckRelativeName(name).Fault), static_cast<int>(TNameFault::None));
        EXPECT_TRUE(Create(dir.Path(), name, "longest")) << "Windows refused " << name.size() << " units";
        EXPECT_EQ(ReadBytes(dir.Path() + L"\\" + name), "longest");
    }
    for (const std::wstring& name : {over, over + L"/x.txt"}) {
        EXPECT_EQ(static_cast<int>(CheckRelativeName(name).Fault), static_cast<int>(TNameFault::TooLong));
        EXPECT_FALSE(Create(dir.Path(), name, "over")) << "Windows created " << name.size() << " units";
    }
}

struct NamePairCase {
    const char* first;
    const char* second;
    friend void PrintTo(const NamePairCase& c, std::ostream* out) { *out << c.first << " / " << c.second; }
};

class NamePairTest : public ::testing::TestWithParam<NamePairCase> {};

TEST_P(NamePairTest, AreOneFileExactlyWhenTheKeySaysSo) {
    const auto& c = GetParam();
    const std::wstring first = FromUtf8(c.first), second = FromUtf8(c.second);
    TTempFolder dir;
    ASSERT_TRUE(Create(dir.Path(), first, "first"));
    ASSERT_TRUE(Create(dir.Path(), second, "second", OPEN_ALWAYS));
    EXPECT_EQ(CountFiles(dir.Path()) == 1, SameFileName(first, second)) << c.first << " / " << c.second;
}

INSTANTIATE_TEST_SUITE_P(
    Pairs, NamePairTest,
    ::testing::Values(NamePairCase{"a.txt", "A.TXT"}, NamePairCase{"café.txt", "CAFÉ.TXT"},
                      NamePairCase{"ａｂｃ.txt", "ＡＢＣ.TXT"}, NamePairCase{"αβγ.txt", "ΑΒΓ.TXT"},
                      NamePairCase{"яшма.txt", "ЯШМА.TXT"}, NamePairCase{"sub/x.txt", "SUB\\X.TXT"},
                      NamePairCase{"b.txt", "b.txt."}, NamePairCase{"b.txt", "b.txt "}, NamePairCase{"a/b.txt", "a//b.txt"},
                      NamePairCase{"a.txt", "b.txt"}, NamePairCase{"ａ.txt", "a.txt"}, NamePairCase{"カ.txt", "ｶ.txt"},
                      NamePairCase{"が.txt", "か.txt"}, NamePairCase{"ひ.txt", "ヒ.txt"}, NamePairCase{"a.txt", "a.txt.txt"},
                      // The case table maps one UTF-16 unit at a time: a surrogate
                      // pair never folds, the letters beside it do.
                      NamePairCase{"𐐨.txt", "𐐀.txt"}, NamePairCase{"𐐨a.txt", "𐐨A.TXT"}),
    [](const auto& info) { return SafeCaseName(info.index, std::string(info.param.first) + "_" + info.param.second); });

// The check measures each output path as the unpacking will write it: a
// file's full path with the suffix of its temporary file against MAX_PATH,
// a folder's against the limit of folder creation (twelve less).
struct LengthCase {
    const char* label;
    bool folder;       // an entry for a folder (else for a file)
    int overLimit;     // how far the path reaches past its limit
    friend void PrintTo(const LengthCase& c, std::ostream* out) { *out << c.label; }
};

class PathLengthTest : public ::testing::TestWithParam<LengthCase> {};

TEST_P(PathLengthTest, IsCheckedAgainstWhatWindowsCanCreate) {
    const auto& c = GetParam();
    TTempFolder dir;
    const std::wstring out = dir.Path() + L"\\out";
    const size_t base = out.size() + 1;  // "out\"
    std::wstring name;
    if (c.folder) {
        name = std::wstring(kMaxFolderPathLength + c.overLimit - base, L'd') + L"/";
    } else {
        name = std::wstring(kMaxFilePathLength - kLongestTemporarySuffix + c.overLimit - base, L'f');
    }
    const std::wstring archive = dir / "long.zip";
    WriteArchive(archive, {{ToUtf8(name), "data"}});
    if (c.overLimit <= 0) {
        EXPECT_NO_THROW(VerifyZipFile(archive, out));
        UnZip(archive, out);
        EXPECT_TRUE(c.folder ? IsFolder(out + L"\\" + name) : IsFile(out + L"\\" + name));
        return;
    }
    TZipFile zip;
    zip.Open(archive, zmRead);
    const std::wstring entry = zip.FileName(0);
    zip.Close();
    try {
        VerifyZipFile(archive, out);
        FAIL() << "a path past the limit was accepted";
    } catch (const EZipException& e) {
        EXPECT_TRUE(e.Message().starts_with(L"エントリ " + entry + L" の展開先 ")) << ToUtf8(e.Message());
        EXPECT_NE(e.Message().find(L"は長すぎるため作成できません"), std::wstring::npos) << ToUtf8(e.Message());
    }
    EXPECT_THROW(UnZip(archive, out), EZipException);
    EXPECT_FALSE(IsFolder(out));
}

INSTANTIATE_TEST_SUITE_P(Limits, PathLengthTest,
                         ::testing::Values(LengthCase{"FileAtTheLimit", false, 0}, LengthCase{"FileOneOver", false, 1},
                                           LengthCase{"FolderAtTheLimit", true, 0},
                                           LengthCase{"FolderOneOver", true, 1}),
                         CaseName());

}  // namespace
