// Failures that must reach the user rather than end the program or a command
// silently: a main window that cannot be created, a file dialog that cannot be
// shown.

#include <gtest/gtest.h>

#include <string>

#include "TestSupport.h"
#include "app/VeltorApp.h"
#include "editor/EditorMessages.h"
#include "framework/FileDialog.h"
#include "ui/ConfigFileHandlers.h"

namespace {

// The first line of a message whose second line carries an error code.
std::string FirstLine(const char* format) {
    const std::string text = format;
    return text.substr(0, text.find('\n'));
}

}  // namespace

TEST(FailureReport, MainWindowWithoutItsTemplateIsReportedAndEndsWithAnErrorCode) {
    TempDir dir;
    ASSERT_TRUE(CopyFileTo(PartialDllPath(), dir.File("Rockey2.dll")));
    WorkingDirectory cwd(dir.Path());
    MessageBoxCatcher boxes;
    {
        // A module that holds no dialog templates stands in for the program's
        // resources, so the main window's template cannot be found.
        ResourceModuleInUse noTemplates(PartialDllPath());
        ASSERT_NE(noTemplates.module, nullptr);
        CVeltorApp app;
        EXPECT_FALSE(app.InitInstance());
        EXPECT_EQ(app.ExitInstance(), 1);
    }
    ASSERT_EQ(boxes.boxes.size(), 1u);
    const std::string& text = boxes.boxes[0].text;
    EXPECT_EQ(text.substr(0, text.find('\n')), FirstLine(kWindowFailedFormat));
    EXPECT_EQ(text.find("ERROR: 00000000"), std::string::npos) << text;
    EXPECT_EQ(boxes.boxes[0].icon, "exclamation");
}

TEST(FailureReport, NormalRunEndsWithExitCodeZero) {
    CVeltorApp app;
    EXPECT_EQ(app.ExitInstance(), 0);
}

TEST(FailureReport, FileDialogThatCannotBeShownIsNotACancel) {
    MessageBoxCatcher boxes;
    CFileDialog dialog(TRUE, "RK2", "*.RK2");
    dialog.m_ofn.lStructSize = 0;  // the platform refuses to show such a dialog
    EXPECT_FALSE(ChooseConfigFile(dialog));
    ASSERT_NE(dialog.GetExtendedError(), 0u);
    ASSERT_EQ(boxes.Texts().size(), 1u);
    EXPECT_EQ(boxes.Texts()[0], FormatText(kFileDialogFailedFormat, static_cast<unsigned>(dialog.GetExtendedError())));
}
