#include <gtest/gtest.h>

#include <string>
#include <utility>

#include "TestSupport.h"
#include "framework/DataExchange.h"
#include "framework/Dialog.h"
#include "framework/Gdi.h"
#include "framework/WinApp.h"
#include "res/resource.h"

namespace {

// A window class with a map of its own over a base map, to show the routing.
class RoutingBase : public CDialog {
public:
    RoutingBase() : CDialog(IDD_ABOUTBOX) {}
    static const MessageMap messageMap;
    const MessageMap* GetMessageMap() const override { return &messageMap; }
    void OnBaseCommand() { calls.push_back("base 1"); }
    void OnBaseOnly() { calls.push_back("base 2"); }
    std::vector<std::string> calls;
};
const MessageMapEntry kBaseEntries[] = {
    OnCommand<&RoutingBase::OnBaseCommand>(4001),
    OnCommand<&RoutingBase::OnBaseOnly>(4002),
};
const MessageMap RoutingBase::messageMap = MakeMessageMap(&CDialog::messageMap, kBaseEntries);

class RoutingDerived : public RoutingBase {
public:
    static const MessageMap messageMap;
    const MessageMap* GetMessageMap() const override { return &messageMap; }
    void OnDerivedCommand() { calls.push_back("derived 1"); }
    void OnNotification() { calls.push_back("derived change"); }
};
const MessageMapEntry kDerivedEntries[] = {
    OnCommand<&RoutingDerived::OnDerivedCommand>(4001),
    OnCommand<&RoutingDerived::OnNotification>(4003, EN_CHANGE),
};
const MessageMap RoutingDerived::messageMap = MakeMessageMap(&RoutingBase::messageMap, kDerivedEntries);

}  // namespace

TEST(MessageMap, DerivedEntryWinsAndBaseMapIsTheFallback) {
    RoutingDerived dlg;
    RunDialogScript(dlg, [&] {
        dlg.SendMessage(WM_COMMAND, MAKEWPARAM(4001, 0), 0);
        dlg.SendMessage(WM_COMMAND, MAKEWPARAM(4002, 0), 0);
        dlg.SendMessage(WM_COMMAND, MAKEWPARAM(4003, EN_CHANGE), 0);
        dlg.SendMessage(WM_COMMAND, MAKEWPARAM(4003, EN_UPDATE), 0);  // no entry: nothing runs
    });
    EXPECT_EQ(dlg.calls, (std::vector<std::string>{"derived 1", "base 2", "derived change"}));
}

TEST(MessageMap, UnhandledHelpCommandReachesTheApplicationTable) {
    CWinApp app("veltor-test");
    RoutingDerived dlg;
    RunDialogScript(dlg, [&] { dlg.SendMessage(WM_COMMAND, MAKEWPARAM(ID_HELP, 0), 0); });
    EXPECT_TRUE(dlg.calls.empty());
    EXPECT_TRUE(app.OnCmdMsg(ID_HELP, 0));
    EXPECT_FALSE(app.OnCmdMsg(ID_HELP + 1, 0));
}

// A control reached through GetDlgItem has no object of its own: the
// temporary one stands for it until the message in hand is handled, and then
// goes without taking the control with it (nor when the control is bound later).
TEST(TemporaryWindow, GoesWithoutDestroyingItsWindow) {
    RoutingDerived dlg;
    bool aliveAfterMessage = false, aliveAfterBinding = false;
    RunDialogScript(dlg, [&] {
        const HWND ok = ::GetDlgItem(dlg.m_hWnd, IDOK);
        dlg.GetDlgItem(IDOK)->SetWindowText("x");
        dlg.SendMessage(WM_NULL);  // through the framework: its end lets the temporaries go
        aliveAfterMessage = ::IsWindow(ok) != FALSE;
        CWnd* temporary = dlg.GetDlgItem(IDOK);
        CButton bound;
        (void)temporary;
        bound.SubclassWindow(ok);  // the temporary makes way for the bound object
        aliveAfterBinding = ::IsWindow(ok) != FALSE;
        bound.UnsubclassWindow();
    });
    EXPECT_TRUE(aliveAfterMessage);
    EXPECT_TRUE(aliveAfterBinding);
}

TEST(AfxMessageBoxTest, CaptionIsTheApplicationNameAndIconFollowsTheType) {
    CWinApp app;  // no name given: the program file's name
    app.Initialize(::GetModuleHandleA(nullptr));
    MessageBoxCatcher catcher;
    catcher.Answer(IDOK);
    catcher.Answer(IDNO);
    EXPECT_EQ(AfxMessageBox("ok box"), IDOK);
    EXPECT_EQ(AfxMessageBox("yes or no", MB_YESNO), IDNO);
    ASSERT_EQ(catcher.boxes.size(), 2u);
    EXPECT_EQ(catcher.boxes[0].caption, "win_tests");
    EXPECT_EQ(catcher.boxes[0].icon, "exclamation");
    EXPECT_EQ(catcher.boxes[0].buttons, std::vector<int>{IDOK});
    EXPECT_EQ(catcher.boxes[1].icon, "question");
    EXPECT_EQ(catcher.boxes[1].buttons, (std::vector<int>{IDYES, IDNO}));
}

namespace {

// A dialog over the About box's template that binds two members in its data
// exchange; the test picks the ids.
class BindingDialog : public CDialog {
public:
    BindingDialog(int firstId, int secondId) : CDialog(IDD_ABOUTBOX), firstId(firstId), secondId(secondId) {}
    void DoDataExchange(CDataExchange* dx) override {
        DDX_Control(dx, firstId, first);
        DDX_Control(dx, secondId, second);
    }
    int firstId, secondId;
    CButton first, second;
};

}  // namespace

TEST(DataExchange, AControlThatCannotBeBoundIsReportedNotIgnored) {
    struct Case {
        const char* name;
        int secondId;
    };
    for (const Case& c : {Case{"NoSuchControl", 4999}, Case{"BoundTwice", IDOK}}) {
        SCOPED_TRACE(c.name);
        MessageBoxCatcher boxes;
        BindingDialog dlg(IDOK, c.secondId);
        bool firstBound = false;
        RunDialogScript(dlg, [&] { firstBound = dlg.first.m_hWnd != nullptr; });
        EXPECT_TRUE(firstBound);
        ASSERT_EQ(boxes.boxes.size(), 1u);
        EXPECT_NE(boxes.boxes[0].text.find("id " + std::to_string(c.secondId)), std::string::npos)
            << boxes.boxes[0].text;
        EXPECT_EQ(boxes.boxes[0].icon, "stop");
    }
}

TEST(SelectGuardTest, PutsTheOldObjectBackIntoItsOwnContext) {
    CDC screen(nullptr, CDC::Borrowed);
    CMemoryDC dc(screen);
    CMemoryDC other(screen);
    ASSERT_NE(dc.m_hDC, nullptr);
    ASSERT_NE(other.m_hDC, nullptr);
    CFont font;
    ASSERT_TRUE(font.CreateFont(-12, 0, 0, 0, FW_NORMAL, 0, 0, 0, DEFAULT_CHARSET, 0, 0, 0, 0, "Arial"));
    CBrush brush;
    ASSERT_TRUE(brush.CreateSolidBrush(RGB(1, 2, 3)));
    CBitmap bitmap;
    ASSERT_TRUE(bitmap.Attach(::CreateCompatibleBitmap(dc.m_hDC, 4, 4)));
    struct Case {
        const char* name;
        UINT kind;
        HGDIOBJ object;
    };
    for (const Case& c : {Case{"Font", OBJ_FONT, font.GetSafeHandle()}, Case{"Brush", OBJ_BRUSH, brush.GetSafeHandle()},
                          Case{"Bitmap", OBJ_BITMAP, bitmap.GetSafeHandle()}}) {
        SCOPED_TRACE(c.name);
        const HGDIOBJ before = ::GetCurrentObject(dc.m_hDC, c.kind);
        const HGDIOBJ otherBefore = ::GetCurrentObject(other.m_hDC, c.kind);
        {
            SelectGuard guard(dc, c.object);
            EXPECT_EQ(::GetCurrentObject(dc.m_hDC, c.kind), c.object);
            // The guard keeps the context it selected into, whatever the
            // wrapper holds by the time it goes.
            std::swap(dc.m_hDC, other.m_hDC);
        }
        std::swap(dc.m_hDC, other.m_hDC);
        EXPECT_EQ(::GetCurrentObject(dc.m_hDC, c.kind), before);
        EXPECT_EQ(::GetCurrentObject(other.m_hDC, c.kind), otherBefore);
    }
    // Nothing to select: nothing changes, and nothing is put back.
    const HGDIOBJ font0 = ::GetCurrentObject(dc.m_hDC, OBJ_FONT);
    { SelectGuard guard(dc, nullptr); }
    EXPECT_EQ(::GetCurrentObject(dc.m_hDC, OBJ_FONT), font0);
}
