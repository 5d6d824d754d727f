#include "app/TolvernDlg.h"

#include <string>

#include "app/ReportNote.h"
#include "codepage/AnsiText.h"
#include "run/Run.h"

namespace {

// The run's way back to the dialog: status texts go to the label, the question to
// a message box.
class CDialogRunHost final : public tolvern::RunHost {
public:
    explicit CDialogRunHost(CStatic& status) : m_status(status) {}

    void ShowStatus(tolvern::StatusId, const std::string& text, const tolvern::RunError&) override
    {
        ::SetWindowTextA(m_status.GetSafeHwnd(), text.c_str());
        m_shown = text;
    }

    // The status text shown last.
    const std::string& Shown() const { return m_shown; }

    bool ConfirmOverwrite(const std::string& question) override
    {
        return AfxMessageBox(question.c_str(), MB_ICONQUESTION | MB_YESNO) != IDNO;
    }

private:
    CStatic& m_status;
    std::string m_shown;
};

bool IsChecked(HWND button)
{
    return ::SendMessageA(button, BM_GETCHECK, 0, 0) == BST_CHECKED;
}

LPCSTR DropMessage()
{
    static const std::string text = tolvern::Utf8ToAnsiText("ファイルがドラッグされました。文字数を入れて実行をクリック");
    return text.c_str();
}

}  // namespace

BEGIN_MESSAGE_MAP(CTolvernDlg, CDialog)
    ON_WM_PAINT()
    ON_WM_QUERYDRAGICON()
    ON_BN_CLICKED(IDC_BUTTON_EXECUTE, &CTolvernDlg::OnBnClickedExecute)
    ON_WM_DROPFILES()
    ON_BN_CLICKED(IDC_BUTTON_CLOSE, &CTolvernDlg::OnBnClickedClose)
END_MESSAGE_MAP()

CTolvernDlg::CTolvernDlg() : CDialog(IDD_MAIN_DIALOG, nullptr)
{
    m_hIcon = ::LoadIconW(AfxGetInstanceHandle(), MAKEINTRESOURCEW(IDR_MAINFRAME));
}

// The icon is shared by the module: nothing to release.
CTolvernDlg::~CTolvernDlg() = default;

void CTolvernDlg::DoDataExchange(CDataExchange* pDX)
{
    CDialog::DoDataExchange(pDX);
    DDX_Control(pDX, IDC_CHECK_HALFWIDTH, m_chkHalfWidth);
    DDX_Control(pDX, IDC_CHECK_KEEPLINEENDS, m_chkKeepLineEnds);
    DDX_Control(pDX, IDC_CHECK_FULLSTOP, m_chkFullStop);
    DDX_Control(pDX, IDC_STATIC_STATUS, m_stStatus);
    DDX_Control(pDX, IDC_EDIT_COUNT, m_edCount);
}

BOOL CTolvernDlg::OnInitDialog()
{
    CDialog::OnInitDialog();
    SendMessage(WM_SETICON, ICON_BIG, reinterpret_cast<LPARAM>(m_hIcon));
    SendMessage(WM_SETICON, ICON_SMALL, reinterpret_cast<LPARAM>(m_hIcon));
    ::SendMessageA(::GetDlgItem(m_hWnd, IDC_RADIO_UTF8), BM_SETCHECK, BST_CHECKED, 0);
    m_tipStatus.Create(this);
    m_tipStatus.AddTool(&m_stStatus);
    // A file given on the command line waits already: it counts as dropped.
    if (!g_strDroppedPath.IsEmpty()) ::SetWindowTextA(m_stStatus.GetSafeHwnd(), DropMessage());
    // TRUE: the focus goes to the first control that takes it, the count box.
    return TRUE;
}

void CTolvernDlg::OnPaint()
{
    if (!IsIconic()) {
        CDialog::OnPaint();
        return;
    }
    // Minimised: the icon, centred in the client area.
    CPaintDC dc(this);
    SendMessage(WM_ICONERASEBKGND, reinterpret_cast<WPARAM>(dc.GetSafeHdc()), 0);
    const int cxIcon = ::GetSystemMetrics(SM_CXICON);
    const int cyIcon = ::GetSystemMetrics(SM_CYICON);
    RECT rect;
    GetClientRect(&rect);
    const int x = (rect.right - rect.left - cxIcon + 1) / 2;
    const int y = (rect.bottom - rect.top - cyIcon + 1) / 2;
    ::DrawIcon(dc.GetSafeHdc(), x, y, m_hIcon);
}

HCURSOR CTolvernDlg::OnQueryDragIcon()
{
    return static_cast<HCURSOR>(m_hIcon);
}

void CTolvernDlg::OnBnClickedExecute()
{
    tolvern::RunRequest request;
    request.droppedPath = static_cast<LPCSTR>(g_strDroppedPath);
    char szCount[24];
    const int nCount = ::GetWindowTextA(m_edCount.GetSafeHwnd(), szCount, sizeof szCount);
    request.countText.assign(szCount, static_cast<std::size_t>(nCount));
    // ANSI when its button is checked, otherwise UTF-8, the button the dialog starts with.
    request.mode = IsChecked(::GetDlgItem(m_hWnd, IDC_RADIO_ANSI)) ? tolvern::InputMode::Ansi
                                                                  : tolvern::InputMode::Utf8;
    request.breakAtFullStop = IsChecked(m_chkFullStop.GetSafeHwnd());
    request.keepLineEnds = IsChecked(m_chkKeepLineEnds.GetSafeHwnd());
    request.countHalfWidth = IsChecked(m_chkHalfWidth.GetSafeHwnd());

    tolvern::text::TextReport report;
    request.report = &report;
    CDialogRunHost host(m_stStatus);
    const bool finished = tolvern::ExecuteRun(request, host) == tolvern::RunOutcome::Finished;
    ShowReport(finished ? NoteOfReport(report) : std::nullopt, host.Shown());
}

// What a finished run found wrong follows its status text in one short line; the
// status text and the whole report are the label's tooltip.
void CTolvernDlg::ShowReport(const std::optional<CReportNote>& note, const std::string& status)
{
    if (!note) {
        m_tipStatus.UpdateTipText("", &m_stStatus);
        return;
    }
    const std::string shown = status + "\n" + note->line;
    ::SetWindowTextA(m_stStatus.GetSafeHwnd(), shown.c_str());
    std::string whole = status;
    for (const std::string& line : note->whole) whole += "\n" + line;
    m_tipStatus.UpdateTipText(whole.c_str(), &m_stStatus);
}

void CTolvernDlg::OnDropFiles(HDROP hDropInfo)
{
    // Only the first file of the drop counts; its path is DragQueryFileA's, or the
    // form that keeps what that would lose.
    g_strDroppedPath = AfxDragQueryPath(hDropInfo, 0);
    ::SetWindowTextA(m_stStatus.GetSafeHwnd(), DropMessage());
    m_tipStatus.UpdateTipText("", &m_stStatus);
}

void CTolvernDlg::OnBnClickedClose()
{
    // The same way out as Esc and the close box.
    if (CWnd* pMainWnd = AfxGetMainWnd()) ::SendMessageA(pMainWnd->GetSafeHwnd(), WM_CLOSE, 0, 0);
}
