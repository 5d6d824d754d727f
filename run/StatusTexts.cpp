#include "run/StatusTexts.h"

#include <array>
#include <string_view>

#include "codepage/AnsiText.h"

namespace tolvern {
namespace {

// Written here in UTF-8 for the reader; converted to code page 932 once.
constexpr std::array<std::string_view, 8> kUtf8Texts = {
    "改行する文字数を入れてください。",
    "書き込みファイルをオープンできません。",
    "テキストファイルをここへドラッグします。-1",
    "",
    "読み込み中にエラーが発生しました。",
    "書き込み中にエラーが発生しました。",
    "終了。続けるときはここへファイルをドラッグ",
    "ファイルを上書きします。",
};

}  // namespace

const std::string& StatusText(StatusId id)
{
    static const std::array<std::string, kUtf8Texts.size()> texts = [] {
        std::array<std::string, kUtf8Texts.size()> t;
        for (std::size_t i = 0; i < t.size(); ++i) t[i] = Utf8ToAnsiText(kUtf8Texts[i]);
        return t;
    }();
    return texts[static_cast<std::size_t>(id)];
}

}  // namespace tolvern
