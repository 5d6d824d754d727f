// The headless backend: windows that live in memory only. A test plays the user:
// it hands the driver a script that runs inside the dialog's modal loop, and from
// there drops files, types, clicks, presses keys, answers message boxes, minimises
// and paints, and reads back every control's text and state.
//
// Fixed figures instead of a real screen:
// - every font measures kUpperCaseWidth pixels for each of A-Z, kLowerCaseWidth for
//   each of a-z, and kFontHeight pixels a line (so dialog base units are 8 x 15);
// - icons are kIconSize pixels square, small icons kSmallIconSize;
// - a minimised dialog keeps its client size unless the test gives it another.
// Texts given by or to the test are UTF-8 (converted at this edge, like a toolkit);
// RawText gives the code page 932 bytes the layer set.
#pragma once
#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/Driver.h"

namespace tolvern::headless {

inline constexpr int kUpperCaseWidth = 9;
inline constexpr int kLowerCaseWidth = 7;
inline constexpr int kFontHeight = 15;
inline constexpr int kIconSize = 32;
inline constexpr int kSmallIconSize = 16;

struct HeadlessControl {
    platform::WindowKey key = 0;
    platform::ControlDesc desc;  // as created; desc.text is not kept up to date
    std::string text;            // code page 932
    std::string tip;             // code page 932, empty when it has none of its own
    bool checked = false;
    bool defaultLook = false;
};

struct DrawnIcon {
    int x = 0, y = 0;
    const platform::IconImage* icon = nullptr;
};

struct PaintRecord {
    bool backgroundFilled = false;
    std::vector<DrawnIcon> icons;
};

struct MessageBoxRecord {
    platform::MessageBoxDesc desc;
    platform::MessageAnswer answer = platform::MessageAnswer::Ok;
    bool answeredByTest = false;  // false: nobody had queued an answer, the default button was taken
};

class HeadlessDriver final : public platform::Driver {
public:
    // --- The test's side ---

    // Queues a script for the next modal loop; each loop runs one. A loop that finds
    // no script, or whose script returns with the dialog still open, returns anyway
    // and counts as abandoned.
    void WhenModal(std::function<void()> script);
    int AbandonedLoops() const { return abandonedLoops_; }

    // The user's actions on the dialog whose modal loop is running. Each returns
    // false when it could not happen (no dialog, no such control, disabled, ...).
    bool Drop(const std::vector<std::string>& diskPaths);  // bytes as on disk
    bool Type(std::string_view utf8);  // appends to the focused edit box
    bool ClearFocusedEdit();
    bool Click(int id);
    // True when the layer took the key.
    bool Press(platform::Key key, platform::KeyModifiers modifiers = {});
    bool ClickCloseBox();
    // Minimised, the client area is `clientWhileMinimized` when given (a platform may
    // give a minimised window a small client area), else the dialog's own.
    bool SetMinimized(bool minimized, std::optional<platform::PixelSize> clientWhileMinimized = std::nullopt);
    // Asks the layer to paint the dialog and returns what it drew.
    PaintRecord Paint();
    const platform::IconImage* QueryDragIcon();
    // Answers for the next message boxes, in order.
    void AnswerMessageBoxes(std::vector<platform::MessageAnswer> answers);

    // What the user sees. The id names a control of the newest dialog.
    std::string Text(int id) const;
    std::string RawText(int id) const;
    std::string Tip(int id) const;  // the control's own tooltip
    bool Checked(int id) const;
    bool HasDefaultLook(int id) const;
    std::optional<int> FocusedId() const;
    std::string Caption() const;
    bool DialogOpen() const;
    bool DialogVisible() const;
    const platform::DialogWindowDesc& DialogDesc() const;
    const std::vector<HeadlessControl>& Controls() const;
    const platform::IconImage* WindowIcon(platform::IconSlot slot) const;
    const std::vector<MessageBoxRecord>& MessageBoxes() const { return messageBoxes_; }
    const std::vector<platform::FontDesc>& MeasuredFonts() const { return measuredFonts_; }
    int StrayDraws() const { return strayDraws_; }

    // --- The layer's side (platform::Driver) ---
    void SetEvents(platform::DriverEvents* events) override { events_ = events; }
    platform::FontMeasure MeasureFont(const platform::FontDesc& font) override;
    int GetSystemMetric(platform::SystemMetric which) override;
    bool CreateDialogWindow(platform::WindowKey dialog, const platform::DialogWindowDesc& desc) override;
    bool CreateControl(platform::WindowKey dialog, platform::WindowKey control,
                       const platform::ControlDesc& desc) override;
    void DestroyDialogWindow(platform::WindowKey dialog) override;
    void ShowDialogWindow(platform::WindowKey dialog, bool show) override;
    std::string GetText(platform::WindowKey window) override;
    void SetText(platform::WindowKey window, const std::string& text) override;
    void SetTip(platform::WindowKey control, const std::string& text) override;
    void SetCheck(platform::WindowKey control, bool checked) override;
    void SetFocus(platform::WindowKey control) override;
    platform::WindowKey GetFocus(platform::WindowKey dialog) override;
    void SetDefaultLook(platform::WindowKey control, bool isDefault) override;
    void RunModalLoop(platform::WindowKey dialog) override;
    void EndModalLoop(platform::WindowKey dialog) override;
    platform::MessageAnswer ShowMessageBox(platform::WindowKey owner, const platform::MessageBoxDesc& desc) override;
    bool IsMinimized(platform::WindowKey dialog) override;
    platform::PixelSize GetClientSize(platform::WindowKey dialog) override;
    void SetWindowIcon(platform::WindowKey dialog, platform::IconSlot slot, const platform::IconImage* icon) override;
    void FillBackground(platform::WindowKey dialog) override;
    void DrawIcon(platform::WindowKey dialog, int x, int y, const platform::IconImage& icon) override;

private:
    struct Dialog {
        platform::WindowKey key = 0;
        platform::DialogWindowDesc desc;
        std::string caption;
        std::vector<HeadlessControl> controls;
        platform::WindowKey focus = 0;
        bool visible = false;
        bool minimized = false;
        std::optional<platform::PixelSize> minimizedClient;
        bool inModalLoop = false;
        const platform::IconImage* icons[2] = {nullptr, nullptr};
    };

    Dialog* FindDialog(platform::WindowKey key);
    const Dialog& Newest() const;
    Dialog* Acting();  // the dialog whose modal loop runs, if any
    HeadlessControl* FindControl(platform::WindowKey key, Dialog** owner = nullptr);
    const HeadlessControl& ControlById(int id) const;
    HeadlessControl* ActingControl(int id);

    platform::DriverEvents* events_ = nullptr;
    std::vector<std::unique_ptr<Dialog>> dialogs_;  // open dialogs, oldest first
    std::deque<std::function<void()>> scripts_;
    std::deque<platform::MessageAnswer> answers_;
    std::vector<MessageBoxRecord> messageBoxes_;
    std::vector<platform::FontDesc> measuredFonts_;
    std::optional<PaintRecord> painting_;
    int abandonedLoops_ = 0;
    int strayDraws_ = 0;
};

}  // namespace tolvern::headless
