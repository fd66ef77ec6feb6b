#include <gtest/gtest.h>

#include "TestSupport.h"
#include "framework/Dialog.h"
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
