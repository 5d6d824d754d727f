// Message maps: each class lists the messages and commands it handles, and the
// layer walks the lists from the most derived class to its bases.
//
//   BEGIN_MESSAGE_MAP(CMyDlg, CDialog)
//       ON_WM_PAINT()
//       ON_BN_CLICKED(IDC_GO, &CMyDlg::OnBnClickedGo)
//   END_MESSAGE_MAP()
//
// Each entry holds a small function that casts the target to the class that wrote
// the map and calls its handler.
#pragma once
#include "platform/afx/Win32.h"

#define afx_msg

class CCmdTarget;

struct AFX_MSGMAP_ENTRY {
    UINT message;  // 0 ends the list
    UINT code;     // WM_COMMAND only: the notification code
    UINT id;       // WM_COMMAND only: the command or control id
    LRESULT (*handler)(CCmdTarget* target, WPARAM wParam, LPARAM lParam);
};

struct AFX_MSGMAP {
    const AFX_MSGMAP* (*pfnGetBaseMap)();
    const AFX_MSGMAP_ENTRY* lpEntries;
};

// The root of every class that has a message map.
class CCmdTarget {
public:
    virtual ~CCmdTarget() = default;
    // Runs the handler of command `id` with notification `code`; FALSE when this
    // object has none.
    virtual BOOL OnCmdMsg(UINT id, UINT code);

protected:
    static const AFX_MSGMAP* GetThisMessageMap();
    virtual const AFX_MSGMAP* GetMessageMap() const;
    // The first entry for the message (and, for WM_COMMAND, the code and id) found
    // from this class down to the root; null when none.
    const AFX_MSGMAP_ENTRY* FindMessageEntry(UINT message, UINT code, UINT id) const;
};

#define DECLARE_MESSAGE_MAP()                          \
protected:                                             \
    static const AFX_MSGMAP* GetThisMessageMap();      \
    const AFX_MSGMAP* GetMessageMap() const override;

#define BEGIN_MESSAGE_MAP(theClass, baseClass)                                  \
    const AFX_MSGMAP* theClass::GetMessageMap() const { return GetThisMessageMap(); } \
    const AFX_MSGMAP* theClass::GetThisMessageMap()                             \
    {                                                                           \
        using ThisClass = theClass;                                             \
        using TheBaseClass = baseClass;                                         \
        static const AFX_MSGMAP_ENTRY entries[] = {

#define END_MESSAGE_MAP()                                                      \
            {0, 0, 0, nullptr}};                                                \
        static const AFX_MSGMAP messageMap = {&TheBaseClass::GetThisMessageMap, entries}; \
        return &messageMap;                                                     \
    }

#define AFX_MAP_THUNK(body) \
    [](CCmdTarget* target, [[maybe_unused]] WPARAM wParam, [[maybe_unused]] LPARAM lParam) -> LRESULT { body }

#define ON_COMMAND(id, memberFxn)                 \
    {WM_COMMAND, 0, static_cast<UINT>(id),        \
     AFX_MAP_THUNK((static_cast<ThisClass*>(target)->*(memberFxn))(); return 0;)},

#define ON_BN_CLICKED(id, memberFxn)                      \
    {WM_COMMAND, BN_CLICKED, static_cast<UINT>(id),       \
     AFX_MAP_THUNK((static_cast<ThisClass*>(target)->*(memberFxn))(); return 0;)},

#define ON_WM_PAINT() \
    {WM_PAINT, 0, 0, AFX_MAP_THUNK(static_cast<ThisClass*>(target)->OnPaint(); return 0;)},

#define ON_WM_QUERYDRAGICON()   \
    {WM_QUERYDRAGICON, 0, 0,    \
     AFX_MAP_THUNK(return reinterpret_cast<LRESULT>(static_cast<ThisClass*>(target)->OnQueryDragIcon());)},

#define ON_WM_DROPFILES()    \
    {WM_DROPFILES, 0, 0,     \
     AFX_MAP_THUNK(static_cast<ThisClass*>(target)->OnDropFiles(reinterpret_cast<HDROP>(wParam)); return 0;)},
