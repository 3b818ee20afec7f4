// Form resource TFRMAUTOUPDATEKORVANE: the main window's properties and
// controls, laid out at 96 pixels per inch.
#include "Unit1.h"

namespace {

// The start button's glyph: a green tick and its greyed twin, 18 x 18 each,
// side by side; olive (the bottom-left pixel) is transparent.
//   K outline, G green, L light green; '.' transparent.
constexpr const char* kTick[18] = {
    "..................",
    "..................",
    "..............KK..",
    ".............KGGK.",
    "............KGGGK.",
    "...........KGGGK..",
    "..........KGGGK...",
    "..KK.....KGGGK....",
    ".KLLK...KGGGK.....",
    ".KGLLK.KGGGK......",
    "..KGLLKGGGK.......",
    "...KGLGGGK........",
    "....KGGGK.........",
    ".....KGK..........",
    "......K...........",
    "..................",
    "..................",
    "..................",
};

// Builds the start button's image strip: 36 x 18 pixels holding two 18 x 18 images, the enabled
// tick in columns 0 to 17 and the greyed one in columns 18 to 35. Every pixel starts olive, so
// anything no pass paints stays transparent.
TGlyphDef MakeTickGlyph() {
    constexpr COLORREF olive = RGB(128, 128, 0);
    TGlyphDef glyph;
    glyph.Width = 18;
    glyph.Height = 18;
    glyph.NumGlyphs = 2;
    glyph.Pixels.assign(36 * 18, olive);
    // Pixels is row-major with a stride of 36, the strip's full width: pixel (x, y) is index y *
    // 36 + x, so (20, 3) is index 128.
    auto at = [&](int x, int y) -> COLORREF& { return glyph.Pixels[static_cast<size_t>(y) * 36 + x]; };
    for (int y = 0; y < 18; ++y) {
        for (int x = 0; x < 18; ++x) {
            // Only K, G and L are painted; '.' and any other character leave the olive background.
            switch (kTick[y][x]) {
                case 'K': at(x, y) = RGB(0, 96, 0); break;
                case 'G': at(x, y) = RGB(0, 176, 0); break;
                case 'L': at(x, y) = RGB(112, 224, 112); break;
                default: break;
            }
        }
    }
    // The disabled image: white relief one pixel down-right, grey shape.
    for (int y = 0; y < 18; ++y)
        for (int x = 0; x < 18; ++x)
            if (kTick[y][x] != '.' && x + 1 < 18 && y + 1 < 18) at(18 + x + 1, y + 1) = RGB(255, 255, 255);
    // Grey is painted after the white relief, so wherever the shifted relief lands on the shape,
    // grey wins and only relief outside it shows: the 'K' at row 14, column 6 puts white at (25,
    // 15), and since row 15 of the map is empty that pixel stays white.
    for (int y = 0; y < 18; ++y)
        for (int x = 0; x < 18; ++x)
            if (kTick[y][x] != '.') at(18 + x, y) = RGB(128, 128, 128);
    return glyph;
}

// Built once during static initialization, before the Controls table below, which stores its
// address as bbtnStart's glyph; both last for the whole program.
const TGlyphDef StartGlyph = MakeTickGlyph();

using K = TControlKind;

// Each child names its parent by Name, and every parent is listed before its children; entries
// with no parent sit on the form itself. OnClick names the handler as text, so "bbtnStartClick"
// must match the form's method. The bottom-aligned status bar at Top 257, 19 high, ends at the
// form's client height of 276, just where PageControl1 (Top 2, 255 high) ends.
const TControlDef Controls[] = {
    {.Name = L"StatusBar1", .Kind = K::StatusBar, .Left = 0, .Top = 257, .Width = 643, .Height = 19,
     .Options = coSimplePanel, .Align = TAlign::alBottom},
    {.Name = L"PageControl1", .Kind = K::PageControl, .Left = 2, .Top = 2, .Width = 639, .Height = 255,
     .TabOrder = 1},
    {.Name = L"TabSheet1", .Kind = K::TabSheet, .Parent = L"PageControl1", .Caption = L"メイン",
     .Options = coActivePage},
    {.Name = L"editAutoupdateFileURL", .Kind = K::Edit, .Parent = L"TabSheet1", .Left = 3, .Top = 153,
     .Width = 622, .Height = 21, .TabOrder = 0, .Options = coReadOnly, .Color = clBtnFace},
    {.Name = L"bbtnStart", .Kind = K::BitBtn, .Parent = L"TabSheet1", .Left = 2, .Top = 176, .Width = 624,
     .Height = 29, .TabOrder = 1, .Caption = L"バージョンアップを開始する (アプリは再起動が必要)",
     .Options = coDefault, .Glyph = &StartGlyph, .OnClick = L"bbtnStartClick"},
    {.Name = L"ProgressBar1", .Kind = K::ProgressBar, .Parent = L"TabSheet1", .Left = 3, .Top = 205,
     .Width = 622, .Height = 17, .TabOrder = 2},
    {.Name = L"GroupBox1", .Kind = K::GroupBox, .Parent = L"TabSheet1", .Left = 1, .Top = 1, .Width = 626,
     .Height = 151, .TabOrder = 3, .Caption = L"サーバーの最新モジュールファイル情報"},
    {.Name = L"Memo1", .Kind = K::Memo, .Parent = L"GroupBox1", .TabOrder = 0, .Options = coReadOnly,
     .Align = TAlign::alClient},
    {.Name = L"TabSheet2", .Kind = K::TabSheet, .Parent = L"PageControl1", .Caption = L"設定"},
    {.Name = L"GroupBox2", .Kind = K::GroupBox, .Parent = L"TabSheet2", .Left = 3, .Top = 3, .Width = 625,
     .Height = 70, .TabOrder = 0, .Caption = L"バックアップ"},
    {.Name = L"Label2", .Kind = K::Label, .Parent = L"GroupBox2", .Left = 299, .Top = 20, .Width = 270,
     .Height = 13, .Caption = L"（モジュールの直下に作られてzipファイルが出来ていきます）", .Options = coAutoSize},
    {.Name = L"Label1", .Kind = K::Label, .Parent = L"GroupBox2", .Left = 8, .Top = 21, .Width = 131,
     .Height = 13, .Caption = L"ZIPファイルの保存フォルダ名", .Options = coAutoSize},
    {.Name = L"Label3", .Kind = K::Label, .Parent = L"GroupBox2", .Left = 214, .Top = 46, .Width = 248,
     .Height = 13, .Caption = L"世代分だけ残す（最新の指定数分以外は削除する）", .Options = coAutoSize},
    {.Name = L"editBkupDirName", .Kind = K::Edit, .Parent = L"GroupBox2", .Left = 151, .Top = 17, .Width = 138,
     .Height = 21, .TabOrder = 0},
    {.Name = L"ckSedaiFunction", .Kind = K::CheckBox, .Parent = L"GroupBox2", .Left = 11, .Top = 43,
     .Width = 153, .Height = 17, .TabOrder = 1, .Caption = L"世代保存機能を有効にする"},
    {.Name = L"editSedaiFunctionCount", .Kind = K::Edit, .Parent = L"GroupBox2", .Left = 167, .Top = 42,
     .Width = 41, .Height = 21, .TabOrder = 2},
};

}  // namespace

// The main window has a single border with only the system menu and minimize button, stays above
// other windows, is centred on the screen and starts hidden. OnCreate and OnDestroy name their
// handlers as text. ControlCount is taken from the table's size, 16 entries, so adding a row needs
// no count change.
const TFormDef TFRMAUTOUPDATEKORVANE = {
    .Name = L"frmAutoUpdateKorvane",
    .ClassName = L"TfrmAutoUpdateKorvane",
    .Caption = L"自動バージョンアップ",
    .ClientWidth = 643,
    .ClientHeight = 276,
    .BorderStyle = TFormBorderStyle::bsSingle,
    .BorderIcons = biSystemMenu | biMinimize,
    .FormStyle = TFormStyle::fsStayOnTop,
    .Position = TPosition::poScreenCenter,
    .Color = clBtnFace,
    .Font = {.Name = L"Tahoma", .Height = -11, .Bold = false, .Charset = DEFAULT_CHARSET, .Color = clWindowText},
    .Visible = false,
    .OnCreate = L"FormCreate",
    .OnDestroy = L"FormDestroy",
    .Controls = Controls,
    .ControlCount = sizeof(Controls) / sizeof(Controls[0]),
};
