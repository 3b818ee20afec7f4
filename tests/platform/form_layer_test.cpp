// The form layer: a control needs nothing of a window but its host, and the
// layer's errors name the control or handler that a form resource misses.
#include <windows.h>

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "CodePage.h"
#include "Exceptions.h"
#include "Forms.h"
#include "Raises.h"

namespace {

// A host that is no window: a DPI of 144 scales by 1.5.
struct FakeHost : TControlHost {
    int Dpi() const override { return 144; }
    const TFontDef& DefaultFont() const override { return Font; }
    int NextControlId() override { return ++LastId; }
    TFontDef Font{L"Meiryo UI", -12, true};
    int LastId = 500;
};

std::wstring AtomText(HANDLE atom) {
    wchar_t text[256] = {};
    UINT got = GlobalGetAtomNameW(static_cast<ATOM>(reinterpret_cast<ULONG_PTR>(atom)), text, 256);
    return std::wstring(text, got);
}

TEST(ControlHost, ControlTakesScaleFontAndIdFromItsHost) {
    FakeHost host;
    const TFontDef own{L"Tahoma", -11};
    TLabel label(host, TControlDef{.Name = L"Label1", .Kind = TControlKind::Label, .Left = 10, .Top = 20,
                                   .Width = 80, .Height = 16});
    TEdit edit(host, TControlDef{.Name = L"Edit1", .Kind = TControlKind::Edit, .Font = &own});

    RECT bounds = label.BoundsRect();
    EXPECT_EQ(bounds.left, 15);
    EXPECT_EQ(bounds.top, 30);
    EXPECT_EQ(bounds.right, 135);
    EXPECT_EQ(bounds.bottom, 54);
    EXPECT_STREQ(label.Font().Name, L"Meiryo UI");
    EXPECT_TRUE(label.Font().Bold);
    EXPECT_STREQ(edit.Font().Name, L"Tahoma");
    EXPECT_EQ(label.ControlId(), 501);
    EXPECT_EQ(edit.ControlId(), 502);
}

// The test driver finds a control's window by the name it carries; once the
// object is gone, its window (still alive in its parent) leads to no object.
TEST(ControlHost, WindowCarriesTheNameWhileItsControlLives) {
    HWND parent = CreateWindowExW(0, L"STATIC", L"host", WS_OVERLAPPED, 0, 0, 200, 100, nullptr, nullptr,
                                  GetModuleHandleW(nullptr), nullptr);
    ASSERT_NE(parent, nullptr);
    FakeHost host;
    HWND window = nullptr;
    {
        TLabel label(host, TControlDef{.Name = L"lblMessage2", .Kind = TControlKind::Label, .Caption = L"名前"});
        label.CreateHandle(parent);
        window = label.Handle();
        ASSERT_NE(window, nullptr);
        EXPECT_EQ(GetPropW(window, L"TervastControl"), static_cast<HANDLE>(static_cast<TControl*>(&label)));
        EXPECT_EQ(AtomText(GetPropW(window, L"TervastName")), L"lblMessage2");
    }
    EXPECT_TRUE(IsWindow(window));
    EXPECT_EQ(GetPropW(window, L"TervastControl"), nullptr);
    EXPECT_EQ(GetPropW(window, L"TervastName"), nullptr);
    DestroyWindow(parent);
}

// A small window: a group box with a label, and a button bound to a handler.
const TControlDef kControls[] = {
    {.Name = L"GroupBox1", .Kind = TControlKind::GroupBox, .Left = 8, .Top = 8, .Width = 200, .Height = 80},
    {.Name = L"Label1", .Kind = TControlKind::Label, .Parent = L"GroupBox1", .Left = 8, .Top = 20, .Width = 80,
     .Height = 16},
    {.Name = L"bbtnOk", .Kind = TControlKind::BitBtn, .Left = 8, .Top = 100, .Width = 75, .Height = 25, .TabOrder = 0,
     .Caption = L"OK", .OnClick = L"bbtnOkClick"},
};
// The label listed before its group box.
const TControlDef kChildFirst[] = {kControls[1], kControls[0]};
// The button names a handler that the window does not register.
const TControlDef kMisspelt[] = {kControls[0], kControls[1], [] {
                                     TControlDef button = kControls[2];
                                     button.OnClick = L"bbtnOkClik";
                                     return button;
                                 }()};

constexpr TFormDef FormDef(const TControlDef* controls, std::size_t count, const wchar_t* onCreate = nullptr) {
    return TFormDef{L"frmLayerTest", L"TfrmLayerTest", L"layer test", 240, 140, TFormBorderStyle::bsSingle,
                    biSystemMenu, TFormStyle::fsNormal, TPosition::poDesigned, clBtnFace, TFontDef{},
                    false, onCreate, nullptr, controls, count};
}

const TFormDef kForm = FormDef(kControls, 3);
const TFormDef kFormChildFirst = FormDef(kChildFirst, 2);
const TFormDef kFormMisspelt = FormDef(kMisspelt, 3);
const TFormDef kFormUnknownCreate = FormDef(kControls, 3, L"FormCreat");

class TfrmLayerTest : public TForm {
public:
    explicit TfrmLayerTest(const TFormDef& def) : TForm(def) {
        RegisterHandler(L"bbtnOkClick", [this](TObject*) { ++Clicks; });
        RegisterHandler(L"FormCreate", [](TObject*) {});
        BindEvents();
    }
    int Clicks = 0;
};

TEST(FormLayerErrors, NameWhatTheResourceMisses) {
    struct Case {
        const char* Label;
        std::function<void()> Action;
        std::vector<std::wstring> Named;
    };
    const Case cases[] = {
        {"missing control", [] { TfrmLayerTest(kForm).Control<TLabel>(L"Label9"); }, {L"frmLayerTest", L"Label9"}},
        {"control of another class", [] { TfrmLayerTest(kForm).Control<TEdit>(L"Label1"); },
         {L"frmLayerTest", L"Label1"}},
        {"parent after its child", [] { TfrmLayerTest{kFormChildFirst}; }, {L"Label1", L"GroupBox1"}},
        {"unknown click handler", [] { TfrmLayerTest{kFormMisspelt}; }, {L"frmLayerTest", L"bbtnOkClik"}},
        {"unknown creation handler", [] { TfrmLayerTest{kFormUnknownCreate}; }, {L"FormCreat"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Label);
        ExpectRaises<Exception>(c.Action, [&](const Exception& error) {
            for (const std::wstring& name : c.Named)
                EXPECT_NE(error.Message().find(name), std::wstring::npos)
                    << "no " << ToUtf8(name) << " in " << ToUtf8(error.Message());
        });
    }
}

// The same window built right binds its controls and handlers.
TEST(FormLayerErrors, WellFormedResourceBuilds) {
    TfrmLayerTest form(kForm);
    TBitBtn* button = form.Control<TBitBtn>(L"bbtnOk");
    EXPECT_EQ(form.Control<TLabel>(L"Label1")->Parent(), form.Control<TGroupBox>(L"GroupBox1"));
    button->Click();
    EXPECT_EQ(form.Clicks, 1);
}

}  // namespace
