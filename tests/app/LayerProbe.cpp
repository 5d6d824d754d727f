/*
 * Gives the window layer's tests an application and a dialog that write down, in order, what
 * reaches them. The dialog logs a command before handing it to the base class, whose map lookup
 * then calls the handler, so "cmd 2" stands ahead of "cancel". Help has no entry in the dialog's
 * map and ends in the application's, which counts it.
 */
#include <gtest/gtest.h>

#include "LayerProbe.h"

BEGIN_MESSAGE_MAP(CLayerTestApp, CWinApp)
    ON_COMMAND(ID_HELP, &CLayerTestApp::OnTestHelp)
END_MESSAGE_MAP()

CLayerTestApp theTestApp;

BEGIN_MESSAGE_MAP(CProbeDlg, CDialog)
    ON_BN_CLICKED(IDCANCEL, &CProbeDlg::OnProbeCancel)
    ON_BN_CLICKED(30, &CProbeDlg::OnGo)
    ON_WM_PAINT()
END_MESSAGE_MAP()

void CProbeDlg::DoDataExchange(CDataExchange* pDX)
{
    CDialog::DoDataExchange(pDX);
    DDX_Control(pDX, 11, m_chkA);
    DDX_Control(pDX, 10, m_edText);
}

BOOL CProbeDlg::OnInitDialog()
{
    CDialog::OnInitDialog();
    log.push_back("init");
    if (endInInit) EndDialog(endInInit);
    return TRUE;
}

BOOL CProbeDlg::OnCmdMsg(UINT id, UINT code)
{
    log.push_back("cmd " + std::to_string(id) + (code == BN_CLICKED ? "" : " code " + std::to_string(code)));
    return CDialog::OnCmdMsg(id, code);
}

void CProbeDlg::OnProbeCancel()
{
    log.push_back(refuseCancel ? "cancel refused" : "cancel");
    // Without the base call the dialog stays open, so one run can try several ways of cancelling.
    if (!refuseCancel) CDialog::OnCancel();
}

void CProbeDlg::OnGo()
{
    EndDialog(30);
}

void CProbeDlg::OnPaint()
{
    log.push_back("paint");
    CPaintDC dc(this);
    ::DrawIcon(dc.GetSafeHdc(), 3, 4, ::LoadIconW(AfxGetInstanceHandle(), MAKEINTRESOURCEW(1)));
}
