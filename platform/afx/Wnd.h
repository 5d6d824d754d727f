// Window classes: CWnd, the modal CDialog, the control classes, data exchange and
// the paint context.
#pragma once
#include "platform/afx/MessageMap.h"
#include "platform/afx/Win32.h"

class CWnd : public CCmdTarget {
public:
    CWnd() = default;
    CWnd(const CWnd&) = delete;
    CWnd& operator=(const CWnd&) = delete;
    ~CWnd() override;

    HWND GetSafeHwnd() const { return m_hWnd; }
    LRESULT SendMessage(UINT message, WPARAM wParam = 0, LPARAM lParam = 0);
    void SetWindowText(LPCSTR text);
    int GetWindowText(LPSTR buffer, int bufferSize) const;
    // The control with that id in this dialog, or null.
    CWnd* GetDlgItem(int id) const;
    BOOL IsIconic() const;
    void GetClientRect(LPRECT rect) const;

    // Makes this object receive the messages of an existing window.
    BOOL SubclassWindow(HWND hWnd);
    HWND UnsubclassWindow();

    // Where every message to an attached window arrives: the message map first,
    // then DefWindowProc.
    virtual LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam);
    virtual LRESULT DefWindowProc(UINT message, WPARAM wParam, LPARAM lParam);

    HWND m_hWnd = nullptr;

protected:
    // TRUE with *result set when the message map handled the message.
    virtual BOOL OnWndMsg(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result);
    virtual BOOL OnCommand(WPARAM wParam, LPARAM lParam);

    // The default handlers, for derived classes that pass a message on.
    afx_msg void OnPaint();
    afx_msg HCURSOR OnQueryDragIcon();
    afx_msg void OnDropFiles(HDROP hDropInfo);
};

class CButton : public CWnd {
public:
    int GetCheck() const;
    void SetCheck(int check);
};

class CStatic : public CWnd {};

class CEdit : public CWnd {};

class CDataExchange {
public:
    CDataExchange(CWnd* dialog, BOOL saveAndValidate) : m_bSaveAndValidate(saveAndValidate), m_pDlgWnd(dialog) {}
    BOOL m_bSaveAndValidate;
    CWnd* m_pDlgWnd;
};

// Binds `control` to the dialog's control with id `idc` the first time it runs.
void DDX_Control(CDataExchange* pDX, int idc, CWnd& control);

class CDialog : public CWnd {
public:
    explicit CDialog(UINT nIDTemplate, CWnd* pParentWnd = nullptr);

    // Builds the dialog from its template, runs it until EndDialog, destroys it and
    // returns EndDialog's result; -1 when the dialog could not be made.
    virtual INT_PTR DoModal();
    void EndDialog(int nResult);
    BOOL UpdateData(BOOL bSaveAndValidate = TRUE);

    virtual BOOL OnInitDialog();
    virtual void OnOK();
    virtual void OnCancel();

protected:
    virtual void DoDataExchange(CDataExchange* pDX);
    // Commands the dialog does not handle go on to the application object.
    BOOL OnCmdMsg(UINT id, UINT code) override;

    UINT m_nIDTemplate;
    CWnd* m_pParentWnd;

private:
    BOOL Create();
    void FocusFirstTabStop();
    void DestroyDialog();

    int m_nModalResult = -1;
    bool m_bEnded = false;
    bool m_bInModalLoop = false;

    DECLARE_MESSAGE_MAP()
};

class CDC {
public:
    HDC GetSafeHdc() const { return m_hDC; }
    HDC m_hDC = nullptr;
};

// Paints one window: begins painting when built, ends when destroyed.
class CPaintDC : public CDC {
public:
    explicit CPaintDC(CWnd* pWnd);
    CPaintDC(const CPaintDC&) = delete;
    CPaintDC& operator=(const CPaintDC&) = delete;
    ~CPaintDC();

    PAINTSTRUCT m_ps;

private:
    HWND m_hWnd;
};
