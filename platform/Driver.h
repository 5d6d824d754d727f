// The interface between the window layer (platform/afx) and a backend that shows
// the windows: the headless backend (platform/headless) or a toolkit backend.
//
// Contract, in short:
// - The layer owns everything that makes the program behave like a dialog: the
//   template, dialog units, message maps, check states, the radio group, keyboard
//   navigation (Tab, arrows, Enter, Esc, Space, F1), the default push button. A
//   backend only shows what it is told and reports what the user did.
// - Windows are named by WindowKey values that the layer chooses (never 0, unique
//   while the window exists). A dialog window is created first, then its controls
//   in template order; destroying the dialog destroys its controls.
// - Every text crossing this interface is code page 932. A backend converts at its
//   own edge (toolkit strings, file names from a drop).
// - Rectangles are pixels, already converted from dialog units by the layer; a
//   control's rectangle is relative to the dialog's client area.
// - Check states: the layer is the owner. After every click (or key) that changes
//   one, the layer calls SetCheck for each control concerned. A backend whose
//   toolkit toggles by itself must end up showing what SetCheck said last.
// - Texts: the backend is the owner (the user types into the edit box), so the
//   layer reads texts back with GetText.
// - Focus: the backend holds it; the layer moves it with SetFocus and asks with
//   GetFocus. Focus moves the toolkit makes on its own (a mouse click) are reported
//   with FocusChanged; reporting a move the layer asked for is harmless.
// - Events are delivered synchronously, on the one thread, to the DriverEvents set
//   with SetEvents, only while RunModalLoop runs (or inside MessageBox's own loop,
//   where a backend should deliver none to the dialog). The layer may call back into
//   the driver from inside any event, including MessageBox and EndModalLoop.
// - Keys listed in Key are offered to KeyPressed before the toolkit acts on them;
//   when it returns true the backend drops the key. Other keys (typing) stay with
//   the toolkit.
// - DrawIcon and FillBackground are called only from inside a Paint event.
#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace tolvern::platform {

using WindowKey = std::uint32_t;

struct PixelRect {
    int x = 0, y = 0, width = 0, height = 0;
};

struct PixelSize {
    int width = 0, height = 0;
};

// A font as the dialog template names it. name is code page 932.
struct FontDesc {
    std::string name;
    int pointSize = 0;
    int weight = 0;  // 0 = the font's normal weight
    bool italic = false;
    int charset = 0;
};

// What the layer needs to turn dialog units into pixels: the pixel width of the
// 52-letter string "ABC…XYZabc…xyz" drawn in the font, and the font's line height
// in pixels. The layer rounds the average itself.
struct FontMeasure {
    int alphabetWidth = 0;
    int height = 0;
};

// Pixels of an icon: rows top to bottom, 4 bytes a pixel (R, G, B, A), alpha not
// premultiplied.
struct IconImage {
    int width = 0, height = 0;
    std::vector<std::uint8_t> rgba;
};

struct DialogWindowDesc {
    std::string caption;   // code page 932
    FontDesc font;         // the font of the dialog and all its controls
    PixelSize clientSize;  // the client area; the backend adds its own frame
    bool centred = true;   // place it in the middle of the screen's work area
    bool hasCloseBox = true;
    bool hasMinimizeBox = false;
    bool acceptsFiles = false;   // the whole dialog is a drop target for files
    std::uint32_t style = 0;     // raw window style bits, for reference
    std::uint32_t exStyle = 0;   // raw extended style bits, for reference
};

enum class ControlKind {
    Edit,         // one-line text box
    Static,       // a label; wraps its text inside its rectangle
    CheckBox,
    RadioButton,
    PushButton,
};

enum class TextAlign { Left, Center, Right };

struct ControlDesc {
    int id = -1;  // the dialog item id (-1 for labels nobody addresses)
    ControlKind kind = ControlKind::Static;
    std::string text;  // code page 932; '\n' breaks a label's line
    PixelRect rect;
    TextAlign align = TextAlign::Left;
    bool border = false;      // edit box drawn with a border
    bool autoScroll = false;  // edit box scrolls horizontally instead of refusing text
    bool visible = true;
    bool enabled = true;
    bool takesFocus = true;   // false for labels
    std::uint32_t style = 0;  // raw control style bits, for reference
};

enum class Key { Enter, Escape, Tab, Left, Right, Up, Down, Space, F1 };

struct KeyModifiers {
    bool shift = false;
    bool control = false;
    bool alt = false;
};

enum class SystemMetric { IconWidth, IconHeight, SmallIconWidth, SmallIconHeight };

enum class IconSlot { Big, Small };

enum class MessageButtons { Ok, OkCancel, YesNo, YesNoCancel };
enum class MessageIcon { None, Error, Question, Warning, Information };
enum class MessageAnswer { Ok, Cancel, Yes, No };

struct MessageBoxDesc {
    std::string text;     // code page 932
    std::string caption;  // code page 932
    MessageButtons buttons = MessageButtons::Ok;
    MessageIcon icon = MessageIcon::None;
    int defaultButton = 0;  // index into the buttons, left to right
};

// Implemented by the layer: what the user did. WindowKey arguments name the dialog
// or the control concerned.
class DriverEvents {
public:
    virtual ~DriverEvents() = default;
    // A button, check box or radio button was clicked with the mouse.
    virtual void Clicked(WindowKey control) = 0;
    // One of the keys of Key, pressed while the dialog is active; the layer asks
    // GetFocus where the focus is. True when the layer took the key.
    virtual bool KeyPressed(WindowKey dialog, Key key, KeyModifiers modifiers) = 0;
    // Files were dropped on the dialog; full paths as the system gives them (bytes,
    // nearly always UTF-8), in drop order. The layer turns them into code page 932.
    virtual void FilesDropped(WindowKey dialog, const std::vector<std::string>& paths) = 0;
    // The close box (or the window manager's close) was used.
    virtual void CloseRequested(WindowKey dialog) = 0;
    // The toolkit moved the focus by itself (0: no control has it).
    virtual void FocusChanged(WindowKey dialog, WindowKey control) = 0;
    // The dialog's client area needs painting; DrawIcon may be called meanwhile.
    virtual void Paint(WindowKey dialog) = 0;
    // The icon to show while the minimised window is dragged; null for none.
    virtual const IconImage* DragIcon(WindowKey dialog) = 0;
};

class Driver {
public:
    virtual ~Driver() = default;

    virtual void SetEvents(DriverEvents* events) = 0;

    // Metrics.
    virtual FontMeasure MeasureFont(const FontDesc& font) = 0;
    virtual int GetSystemMetric(SystemMetric which) = 0;

    // Windows. Create functions return false when the window cannot be made.
    virtual bool CreateDialogWindow(WindowKey dialog, const DialogWindowDesc& desc) = 0;
    virtual bool CreateControl(WindowKey dialog, WindowKey control, const ControlDesc& desc) = 0;
    virtual void DestroyDialogWindow(WindowKey dialog) = 0;
    virtual void ShowDialogWindow(WindowKey dialog, bool show) = 0;

    // Texts: a control's text, or a dialog's caption.
    virtual std::string GetText(WindowKey window) = 0;
    virtual void SetText(WindowKey window, const std::string& text) = 0;

    // A control's own tooltip (code page 932), shown while the pointer rests on it;
    // '\n' breaks its lines. Empty: none of its own (a label whose text does not fit
    // its rectangle still shows that text whole as its tooltip).
    virtual void SetTip(WindowKey control, const std::string& text) = 0;

    virtual void SetCheck(WindowKey control, bool checked) = 0;
    virtual void SetFocus(WindowKey control) = 0;
    virtual WindowKey GetFocus(WindowKey dialog) = 0;
    // Marks the push button that Enter will press (exactly one at a time, or none).
    virtual void SetDefaultLook(WindowKey control, bool isDefault) = 0;

    // Runs until EndModalLoop(dialog) is called from inside an event.
    virtual void RunModalLoop(WindowKey dialog) = 0;
    virtual void EndModalLoop(WindowKey dialog) = 0;

    // A modal message box over owner (0: none); returns the button pressed.
    virtual MessageAnswer ShowMessageBox(WindowKey owner, const MessageBoxDesc& desc) = 0;

    virtual bool IsMinimized(WindowKey dialog) = 0;
    virtual PixelSize GetClientSize(WindowKey dialog) = 0;
    // icon null: remove it.
    virtual void SetWindowIcon(WindowKey dialog, IconSlot slot, const IconImage* icon) = 0;

    // Painting, only inside DriverEvents::Paint.
    virtual void FillBackground(WindowKey dialog) = 0;
    virtual void DrawIcon(WindowKey dialog, int x, int y, const IconImage& icon) = 0;
};

// The backend that shows real windows, provided by whichever windowed backend the
// program links (or by a fallback that has none). Returns null and says why in
// whyNot when no window can be shown (no display, or no such backend built).
std::unique_ptr<Driver> CreateWindowedDriver(std::string& whyNot);

}  // namespace tolvern::platform
