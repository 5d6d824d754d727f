// Runs the dialog program on the headless backend, the test playing its user.
#pragma once
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "app/TolvernApp.h"
#include "app/TolvernDlg.h"
#include "support/TempDir.h"
#include "codepage/AnsiText.h"
#include "platform/PathName.h"
#include "platform/afx/WindowTable.h"
#include "platform/headless/HeadlessDriver.h"

namespace tolvern::testing {

inline const std::string kStartText = "ファイルをここへドラッグしてください。\nfor Win11";
inline const std::string kDropText = "ファイルがドラッグされました。文字数を入れて実行をクリック";
inline const std::string kFinishedText = "終了。続けるときはここへファイルをドラッグ";
inline const std::string kEnterCountText = "改行する文字数を入れてください。";

class DialogTest : public ::testing::Test {
protected:
    // Every test starts like a fresh program: nothing dropped yet.
    void SetUp() override { g_strDroppedPath.Empty(); }

    // The program as its entry point starts it; returns the exit code.
    int RunProgram(std::function<void()> script)
    {
        ui.WhenModal(std::move(script));
        return AfxRunApplication("tolvern", ui);
    }

    // The dialog alone, for DoModal's result.
    INT_PTR RunDialog(std::function<void()> script)
    {
        ui.WhenModal(std::move(script));
        afx::InstallDriver(&ui);
        CTolvernDlg dlg;
        theApp.m_pMainWnd = &dlg;
        const INT_PTR result = dlg.DoModal();
        theApp.m_pMainWnd = nullptr;
        afx::InstallDriver(nullptr);
        return result;
    }

    // The name on disk that the stored 932 path stands for.
    std::string Dropped() const
    {
        std::string disk;
        return AnsiPathToDisk(static_cast<LPCSTR>(g_strDroppedPath), disk) ? disk : "(no name on disk)";
    }
    std::string Status() const { return ui.Text(IDC_STATIC_STATUS); }

    headless::HeadlessDriver ui;
    TempDir dir;
};

}  // namespace tolvern::testing
