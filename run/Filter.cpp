#include "run/Filter.h"

#include <cerrno>

#include "engine/WrapStream.h"
#include "run/CountText.h"
#include "run/RunStages.h"

namespace tolvern {

RunOutcome RunFilter(std::FILE* in, std::FILE* out, const RunRequest& request, RunHost& host)
{
    auto show = [&host](StatusId id, int systemError = 0) {
        RunError why;
        why.systemError = systemError;
        return ShowOutcome(host, id, StatusText(id), why);
    };
    if (CountTextPrefix(request.countText).empty()) return show(StatusId::EnterCount);

    const WrapSettings settings{ParseCountText(request.countText), request.breakAtFullStop,
                                request.keepLineEnds, request.countHalfWidth};
    const StreamResult result = RewrapForRequest(in, out, request, settings);
    if (result.status == StreamStatus::ReadError) return show(StatusId::ReadError, result.systemError);
    if (result.status == StreamStatus::WriteError) return show(StatusId::WriteError, result.systemError);
    if (std::fflush(out) != 0) return show(StatusId::WriteError, errno);
    return show(StatusId::Finished);
}

}  // namespace tolvern
