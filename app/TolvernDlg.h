// The main dialog: takes a dropped file and the settings, and starts a run.
#pragma once
#include <optional>
#include <string>

#include "app/ReportNote.h"
#include "app/Resource.h"
#include "platform/afx/Afx.h"

// The path of the first file of the latest drop, code page 932; read by every run.
extern CString g_strDroppedPath;

class CTolvernDlg : public CDialog {
public:
    CTolvernDlg();
    ~CTolvernDlg() override;

    enum { IDD = IDD_MAIN_DIALOG };

protected:
    void DoDataExchange(CDataExchange* pDX) override;
    BOOL OnInitDialog() override;

    afx_msg void OnPaint();
    afx_msg HCURSOR OnQueryDragIcon();
    afx_msg void OnBnClickedExecute();
    afx_msg void OnDropFiles(HDROP hDropInfo);
    afx_msg void OnBnClickedClose();

    DECLARE_MESSAGE_MAP()

    void ShowReport(const std::optional<CReportNote>& note, const std::string& status);

    CButton m_chkHalfWidth;
    CButton m_chkKeepLineEnds;
    CButton m_chkFullStop;
    CStatic m_stStatus;
    CToolTipCtrl m_tipStatus;  // the whole report of the last run, when it has one
    CEdit m_edCount;
    HICON m_hIcon;
};
