// The tree of what unpacking writes: every node once, folders before what
// lies below them, and one rule for what may stand where, between entries
// and against the disk.
#include <map>

#include "ZipMessages.h"
#include "ZipNames.h"
#include "ZipOutputs.h"
#include "ZipTestSupport.h"

namespace {

// A path as this system writes it: '\\' in the text made the system's delimiter.
std::string Sys(std::string path) { return ReplaceAll(path, "\\", std::string(1, static_cast<char>(kPathDelim))); }

const std::wstring kFolder = IncludeTrailingDelimiter(L"app");

TZipOutputs Outputs(const std::vector<std::string>& names) {
    TZipOutputs outputs;
    for (size_t i = 0; i < names.size(); ++i)
        outputs.Add(static_cast<int32_t>(i), EntryPath(FromUtf8(names[i]), kPathDelim), static_cast<int64_t>(10 * i));
    return outputs;
}

// "F a\b.txt", "D a", "d a" (an implied folder): the nodes as walked.
std::vector<std::string> Nodes(TZipOutputs& outputs) {
    std::vector<std::string> nodes;
    outputs.Walk([&nodes](const TOutputNode& node) {
        const char* kind = node.Kind == TOutputKind::File ? "F " : node.Implied ? "d " : "D ";
        nodes.push_back(kind + ReplaceAll(ToUtf8(node.Path()), std::string(1, static_cast<char>(kPathDelim)), "\\"));
    });
    return nodes;
}

}  // namespace

TEST(OutputsTest, EveryNodeOnceAndFoldersFirst) {
    TZipOutputs outputs = Outputs({"b/c/d.txt", "B/C/e.txt", "a.txt", "b/", "./b/c/f/", "x/y/z/w.txt"});
    EXPECT_EQ(Nodes(outputs), (std::vector<std::string>{"F a.txt", "D b", "d b\\c", "F b\\c\\d.txt", "F B\\C\\e.txt",
                                                        "D b\\c\\f", "d x", "d x\\y", "d x\\y\\z", "F x\\y\\z\\w.txt"}));
    EXPECT_EQ(outputs.FileCount(), 4u);
    // A second walk sees the same.
    EXPECT_EQ(Nodes(outputs).size(), 10u);
}

TEST(OutputsTest, KeysCompareAsWindowsComparesNames) {
    EXPECT_EQ(TZipOutputs::KeyOf(L"a//B.txt"), TZipOutputs::KeyOf(L"A\\b.TXT"));
    EXPECT_NE(TZipOutputs::KeyOf(L"a\\b"), TZipOutputs::KeyOf(L"a.b"));
    EXPECT_TRUE(TZipOutputs::IsBelow(TZipOutputs::KeyOf(L"Bk\\x.zip"), TZipOutputs::KeyOf(L"bk")));
    EXPECT_FALSE(TZipOutputs::IsBelow(TZipOutputs::KeyOf(L"bk"), TZipOutputs::KeyOf(L"bk")));
    EXPECT_FALSE(TZipOutputs::IsBelow(TZipOutputs::KeyOf(L"bk2\\x.zip"), TZipOutputs::KeyOf(L"bk")));
}

// What stands on disk, as a probe reports it, and how often it was asked.
class FakeDisk {
public:
    explicit FakeDisk(std::map<std::string, TStanding> standing) : FStanding(std::move(standing)) {}
    TZipOutputs::TProbe Probe() {
        return [this](const std::wstring& full) {
            const std::string path = ReplaceAll(ToUtf8(full.substr(kFolder.size())),
                                                std::string(1, static_cast<char>(kPathDelim)), "\\");
            ++Asked[path];
            const auto found = FStanding.find(path);
            return found == FStanding.end() ? TStanding{} : found->second;
        };
    }
    std::map<std::string, int> Asked;

private:
    std::map<std::string, TStanding> FStanding;
};

const TStanding kFolderThere{TStanding::Folder, false, 0};
const TStanding kFile{TStanding::File, false, 123};
const TStanding kReadOnly{TStanding::File, true, 5};

TEST(OutputsTest, DiskIsAskedOncePerNodeAndNotBelowWhatIsMissing) {
    TZipOutputs outputs = Outputs({"bin/app.exe", "bin/lib/a.dll", "bin/lib/b.dll", "new/deep/er/x.txt", "new/y.txt"});
    FakeDisk disk({{"bin", kFolderThere}, {"bin\\app.exe", kFile}});
    std::map<std::string, int64_t> standingSize;
    outputs.Walk([&](const TOutputNode& node) { standingSize[ReplaceAll(ToUtf8(node.Path()), Sys("\\"), "\\")] = node.Standing.Size; },
                 kFolder, disk.Probe());
    EXPECT_EQ(disk.Asked, (std::map<std::string, int>{{"bin", 1}, {"bin\\app.exe", 1}, {"bin\\lib", 1}, {"new", 1}}));
    EXPECT_EQ(standingSize["bin\\app.exe"], 123);
    EXPECT_EQ(standingSize.size(), 10u) << "every node is visited, asked or not";
}

struct ObstacleCase {
    const char* label;
    std::vector<std::string> names;
    std::map<std::string, TStanding> disk;
    const char* fault;  // empty: no fault
    friend void PrintTo(const ObstacleCase& c, std::ostream* out) { *out << c.label; }
};

class ObstacleTest : public ::testing::TestWithParam<ObstacleCase> {};

TEST_P(ObstacleTest, OneRuleForEntriesAndDisk) {
    const auto& c = GetParam();
    TZipOutputs outputs = Outputs(c.names);
    FakeDisk disk(c.disk);
    if (*c.fault) {
        ExpectRaises<EZipException>([&] { outputs.Walk({}, kFolder, disk.Probe()); }, FromUtf8(Sys(c.fault)));
    } else {
        EXPECT_NO_THROW(outputs.Walk({}, kFolder, disk.Probe()));
    }
}

INSTANTIATE_TEST_SUITE_P(
    Rule, ObstacleTest,
    ::testing::Values(
        ObstacleCase{"FileWhereAFolderStands", {"logs"}, {{"logs", kFolderThere}},
                     "logs を書き込む場所にはフォルダ app\\logs があります"},
        ObstacleCase{"FolderEntryWhereAFileStands", {"logs/"}, {{"logs", kFile}},
                     "フォルダ logs を作る場所にはファイル app\\logs があります"},
        ObstacleCase{"ImpliedFolderWhereAFileStands", {"a/logs/x.txt"}, {{"a", kFolderThere}, {"a\\logs", kFile}},
                     "a\\logs\\x.txt のフォルダ a\\logs の場所にはファイル app\\a\\logs があります"},
        ObstacleCase{"ReadOnlyFileToReplace", {"data/v.bin"}, {{"data", kFolderThere}, {"data\\v.bin", kReadOnly}},
                     "data\\v.bin が置き換える app\\data\\v.bin は読み取り専用です"},
        ObstacleCase{"FileWhereAnotherEntryNeedsAFolder", {"f", "f/g.txt"}, {},
                     "エントリ f は、エントリ f\\g.txt が作るフォルダと同じ名前のファイルです"},
        ObstacleCase{"FolderEntryOverAnotherEntrysFile", {"d/", "D"}, {},
                     "エントリ D は、エントリ d が作るフォルダと同じ名前のファイルです"},
        ObstacleCase{"TwoEntriesOneFile", {"x/y.txt", "X/./Y.TXT"}, {},
                     "エントリ x\\y.txt と X\\Y.TXT は同じファイルに展開されます"},
        ObstacleCase{"ExistingFolderAndFileToReplace", {"a/b.txt", "a/"}, {{"a", kFolderThere}, {"a\\b.txt", kFile}}, ""},
        ObstacleCase{"NothingBelowAMissingFolderIsAsked", {"n/logs/x.txt"}, {{"n\\logs", kFile}}, ""}),
    CaseName());

// Two spellings of one folder may differ in length (ɐ and Ɐ are one letter
// to Windows, two and three bytes in UTF-8): each entry's own path names the
// folders below.
TEST(OutputsTest, FoldersBelowAnotherSpellingKeepTheirOwnPath) {
    if (TZipOutputs::KeyOf(FromUtf8("ɐ")) != TZipOutputs::KeyOf(FromUtf8("Ɐ")))
        GTEST_SKIP() << "the two letters are two names on this system";
    TZipOutputs outputs = Outputs({"ɐ/x/a.txt", "Ɐ/yz/b.txt", "ɐ/yz/w/c.txt"});
    EXPECT_EQ(Nodes(outputs), (std::vector<std::string>{"d ɐ", "d ɐ\\x", "F ɐ\\x\\a.txt", "d Ɐ\\yz", "F Ɐ\\yz\\b.txt",
                                                        "d ɐ\\yz\\w", "F ɐ\\yz\\w\\c.txt"}));
}

// What a walk with a probe keeps for the unpacking: each missing folder
// once, in the walk's order, below the nearest missing one above it; for
// each entry the nearest missing folder it needs and whether its file
// replaces something. "a\b<a": folder a\b, made inside a, which is made too.
std::vector<std::string> PlanOf(const TZipOutputs& outputs) {
    const TUnpackPlan& plan = outputs.Plan();
    const auto folder = [&plan](int32_t at) {
        return at == TUnpackPlan::kNoFolder ? std::string("-") : ReplaceAll(std::string(plan.Folder(at).PathUtf8), Sys("\\"), "\\");
    };
    std::vector<std::string> lines;
    for (size_t i = 0; i < plan.FolderCount(); ++i)
        lines.push_back("folder " + folder(static_cast<int32_t>(i)) + "<" + folder(plan.Folder(static_cast<int32_t>(i)).Parent));
    for (size_t i = 0; i < outputs.EntryCount(); ++i) {
        const TUnpackPlan::TEntry& entry = plan.Entry(static_cast<int32_t>(i));
        lines.push_back(std::to_string(i) + " in " + folder(entry.Folder) + (entry.Replaces ? " replaces" : ""));
    }
    return lines;
}

TEST(OutputsTest, PlanMakesEachMissingFolderOnceAndKnowsWhatFilesReplace) {
    TZipOutputs outputs = Outputs({"bin/app.exe", "bin/lib/a.dll", "BIN/Lib/b.dll", "new/deep/x.txt", "new/y.txt",
                                   "new/deep/", "logs/", "./", "bin/"});
    FakeDisk disk({{"bin", kFolderThere}, {"bin\\app.exe", kFile}, {"logs", kFile}});
    outputs.Walk({}, kFolder, disk.Probe(), {}, TZipOutputs::TInTheWay::LeaveToTheWrite);
    EXPECT_EQ(PlanOf(outputs),
              (std::vector<std::string>{"folder bin\\lib<-", "folder logs<-", "folder new<-", "folder new\\deep<new",
                                        "0 in - replaces", "1 in bin\\lib", "2 in bin\\lib", "3 in new\\deep",
                                        "4 in new", "5 in new\\deep", "6 in logs", "7 in -", "8 in -"}));
    EXPECT_TRUE(outputs.Plan().IsFor(kFolder, 9));
    EXPECT_FALSE(outputs.Plan().IsFor(IncludeTrailingDelimiter(L"other"), 9));
    EXPECT_FALSE(outputs.Plan().IsFor(kFolder, 10)) << "the walk of another archive";

    // A walk that refuses what is in the way keeps no plan.
    TZipOutputs refused = Outputs({"logs/"});
    EXPECT_THROW(refused.Walk({}, kFolder, disk.Probe()), EZipException);
    EXPECT_FALSE(refused.Plan().IsFor(kFolder, 1));
}
