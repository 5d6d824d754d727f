#include "platform/afx/WinApp.h"

#include <cstdio>
#include <string>
#include <utility>


namespace {

CWinApp* g_theApp = nullptr;
std::string g_startFailure;

}  // namespace

void tolvern::afx::NoteStartFailure(const std::string& why)
{
    // The first reason is kept; later ones are dropped until the next run clears it.
    if (g_startFailure.empty()) g_startFailure = why;
}

CWinApp::CWinApp(LPCSTR lpszAppName)
{
    if (lpszAppName) {
        m_appName = lpszAppName;
        // Points into m_appName, so any change to that string must set this pointer again.
        m_pszAppName = m_appName.c_str();
    }
    g_theApp = this;
}

CWinApp::~CWinApp()
{
    if (g_theApp == this) g_theApp = nullptr;
}

BOOL CWinApp::InitInstance()
{
    return TRUE;
}

int CWinApp::Run()
{
    return ExitInstance();
}

int CWinApp::ExitInstance()
{
    return 0;
}

void CWinApp::OnHelp()
{
    // The program ships no help file and the platform has no help viewer: the
    // command is taken here and nothing is shown.
}

void CWinApp::NameAfterModule(LPCSTR modulePath)
{
    if (m_pszAppName) return;
    const std::string path = modulePath ? modulePath : "";
    // Without a separator npos + 1 wraps to 0 and the whole path is kept. "/opt/tool.bin" becomes
    // "tool.bin", then "tool"; a leading dot, as in ".tool", is not taken for an extension.
    std::string name = path.substr(path.find_last_of("/\\") + 1);
    const std::size_t dot = name.find_last_of('.');
    if (dot != std::string::npos && dot > 0) name.erase(dot);
    m_appName = name;
    m_pszAppName = m_appName.c_str();
}

CWinApp* AfxGetApp()
{
    return g_theApp;
}

CWnd* AfxGetMainWnd()
{
    return g_theApp ? g_theApp->m_pMainWnd : nullptr;
}

int tolvern::afx::RunApplicationObject(LPCSTR modulePath, std::vector<std::string> arguments)
{
    CWinApp* app = AfxGetApp();
    if (!app) return 1;
    app->NameAfterModule(modulePath);
    app->m_arguments = std::move(arguments);
    g_startFailure.clear();
    int exitCode = app->InitInstance() ? app->Run() : app->ExitInstance();
    if (!g_startFailure.empty()) {
        std::fprintf(stderr, "%s: %s\n", app->m_pszAppName ? app->m_pszAppName : "", g_startFailure.c_str());
        if (exitCode == 0) exitCode = 1;
    }
    return exitCode;
}
