// What the dialog says of a run's report: one short line after the status text, and
// the whole report for the status label's tooltip. Japanese, as all the dialog's
// texts, whatever the locale.
#pragma once
#include <optional>
#include <string>
#include <vector>

#include "text/TextReport.h"

struct CReportNote {
    std::string line;                // the short line, two of the label's lines (code page 932)
    std::vector<std::string> whole;  // each line of the whole report (code page 932)
};

// The note of a finished run's report; none when it found nothing to say. Lone LF and
// CR line ends, characters written as "?", and input that is not what the chosen
// encoding reads; the short line tells the first of these that applies.
std::optional<CReportNote> NoteOfReport(const tolvern::text::TextReport& report);
