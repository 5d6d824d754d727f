// The run's status texts, in code page 932, kept in one table.
#pragma once
#include <string>

namespace tolvern {

enum class StatusId {
    EnterCount,        // 改行する文字数を入れてください。
    OutputOpenFailed,  // 書き込みファイルをオープンできません。
    InputOpenFailed,   // テキストファイルをここへドラッグします。-1 (the UTF-8 pre-pass)
    InputPath,         // the path of an engine input that could not be opened
    ReadError,         // 読み込み中にエラーが発生しました。
    WriteError,        // 書き込み中にエラーが発生しました。
    Finished,          // 終了。続けるときはここへファイルをドラッグ
    OverwriteQuestion, // ファイルを上書きします。 (the question, not a status)
};

// The fixed text of `id` in code page 932 (empty for InputPath, whose text is the path).
const std::string& StatusText(StatusId id);

}  // namespace tolvern
