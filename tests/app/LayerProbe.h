// A test application and a dialog that log what reaches their message maps, for the
// window layer's tests.
#pragma once
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "platform/afx/Afx.h"
#include "platform/afx/WindowTable.h"
#include "platform/headless/HeadlessDriver.h"

class CLayerTestApp : public CWinApp {
public:
    BOOL InitInstance() override { return onInitInstance ? onInitInstance() : FALSE; }
    afx_msg void OnTestHelp() { ++helpCommands; }

    std::function<BOOL()> onInitInstance;
    int helpCommands = 0;

    DECLARE_MESSAGE_MAP()
};

extern CLayerTestApp theTestApp;

class CProbeDlg : public CDialog {
public:
    explicit CProbeDlg(UINT id = 200) : CDialog(id) {}

    std::vector<std::string> log;  // "init", "cmd <id>", and what handlers did
    bool refuseCancel = false;
    int endInInit = 0;  // when not 0, OnInitDialog ends the dialog with it
    CButton m_chkA;
    CEdit m_edText;

protected:
    void DoDataExchange(CDataExchange* pDX) override;
    BOOL OnInitDialog() override;
    BOOL OnCmdMsg(UINT id, UINT code) override;

    afx_msg void OnProbeCancel();
    afx_msg void OnGo();
    afx_msg void OnPaint();

    DECLARE_MESSAGE_MAP()
};

// Installs the headless driver for one test and runs probe dialogs on it.
class LayerTest : public ::testing::Test {
protected:
    void SetUp() override { tolvern::afx::InstallDriver(&ui); }
    void TearDown() override { tolvern::afx::InstallDriver(nullptr); }

    INT_PTR Run(CProbeDlg& dlg, std::function<void()> script)
    {
        ui.WhenModal(std::move(script));
        theTestApp.m_pMainWnd = &dlg;
        const INT_PTR result = dlg.DoModal();
        theTestApp.m_pMainWnd = nullptr;
        return result;
    }

    tolvern::headless::HeadlessDriver ui;
};
