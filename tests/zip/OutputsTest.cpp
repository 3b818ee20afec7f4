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

// What a walk with a probe keeps for the unpacking: for each entry the
// folders of its own path that it makes, missing ones each made by the
// first entry (in the archive's order) that lies in them or names them,
// and whether its file replaces something. "3 makes new new\deep".
std::vector<std::string> PlanOf(const TUnpackPlan& plan, const std::vector<std::string>& names) {
    std::vector<std::string> lines;
    for (size_t i = 0; i < names.size(); ++i) {
        const TUnpackPlan::TEntry entry = plan.Entry(static_cast<int32_t>(i));
        std::string line = std::to_string(i);
        if (entry.MakeFrom != TUnpackPlan::kMakesNone) {
            line += " makes";
            const std::string path = ToUtf8(EntryPath(FromUtf8(names[i]), L'\\'));
            size_t segment = 0;
            for (size_t at = 0; (at = path.find('\\', at)) != std::string::npos; ++at, ++segment)
                if (segment >= entry.MakeFrom) line += " " + path.substr(0, at);
        }
        lines.push_back(line + (entry.Replaces ? " replaces" : ""));
    }
    return lines;
}

TEST(OutputsTest, PlanMakesEachMissingFolderByItsFirstEntryAndKnowsWhatFilesReplace) {
    const std::vector<std::string> names = {"bin/app.exe", "bin/lib/a.dll", "BIN/Lib/b.dll", "new/deep/x.txt",
                                            "new/y.txt",   "new/deep/",     "logs/",         "./",
                                            "bin/",        "z/b/x.txt",     "z/a/y.txt",     "z/a/"};
    TZipOutputs outputs = Outputs(names);
    FakeDisk disk({{"bin", kFolderThere}, {"bin\\app.exe", kFile}, {"logs", kFile}});
    outputs.Walk({}, kFolder, disk.Probe(), {}, TZipOutputs::TInTheWay::LeaveToTheWrite);
    // z\a comes before z\b in the walk, but entry 9 is the first in z.
    EXPECT_EQ(PlanOf(outputs.Plan(), names),
              (std::vector<std::string>{"0 replaces", "1 makes bin\\lib", "2", "3 makes new new\\deep", "4", "5",
                                        "6 makes logs", "7", "8", "9 makes z z\\b", "10 makes z\\a", "11"}));
}

TEST(OutputsTest, PlanIsForItsFolderAndArchiveOnly) {
    const TArchiveIdentity archive{0x1234abcd, 100, 80, 2};
    TZipOutputs outputs = Outputs({"a/b.txt", "c.txt"});
    outputs.SetArchive(archive);
    FakeDisk empty({});
    outputs.Walk({}, kFolder, empty.Probe());
    const TUnpackPlan plan = outputs.TakePlan();
    EXPECT_TRUE(plan.IsFor(kFolder, archive));
    EXPECT_FALSE(plan.IsFor(IncludeTrailingDelimiter(L"other"), archive));
    struct {
        const char* Name;
        TArchiveIdentity Other;
    } const others[] = {{"directory", {0x1234abce, 100, 80, 2}},
                        {"offset", {0x1234abcd, 101, 80, 2}},
                        {"size", {0x1234abcd, 100, 81, 2}},
                        {"entries", {0x1234abcd, 100, 80, 3}}};
    for (const auto& other : others) EXPECT_FALSE(plan.IsFor(kFolder, other.Other)) << other.Name;
    EXPECT_EQ(plan.Entry(0).MakeFrom, 0) << "the plan outlives the tree it was taken from";
    EXPECT_FALSE(outputs.Plan().IsFor(kFolder, archive)) << "taken out, it is no longer the tree's";

    // A walk that refuses what is in the way keeps no plan.
    TZipOutputs refused = Outputs({"logs/"});
    refused.SetArchive({0, 0, 0, 1});
    FakeDisk disk({{"logs", kFile}});
    EXPECT_THROW(refused.Walk({}, kFolder, disk.Probe()), EZipException);
    EXPECT_FALSE(refused.Plan().IsFor(kFolder, {0, 0, 0, 1}));
}
