// Tasks run on several threads, their output written in the tasks' order:
// the files of a folder searched in parallel, reported as one job would.
#pragma once

#include <cstddef>
#include <functional>
#include <ostream>
#include <vector>

#include "engine/scan_state.h"
#include "interrupt_as_stop.h"

namespace tolvane::cli {

/// One task: does the work of item index with state (whose StopRequested
/// is set when the run is stopped), writing its report to out and err, and
/// returns its exit status. What it raises ends the whole run.
using OrderedTask =
    std::function<int(std::size_t index, ScanState& state, std::ostream& out, std::ostream& err)>;

/// Runs task for every index below count on up to jobs threads (at least
/// one) and writes what each task wrote to out and err in index order, each
/// as soon as the tasks before it have been written: the output is the same
/// whatever jobs is. Ctrl-C, SIGTERM and SIGHUP (and SIGPIPE, as pipe says)
/// stop the running tasks through their states and start no more. Returns
/// the statuses of the tasks that ran, in index order (after a stop, those
/// before the first that did not start). The first error a task raised is
/// raised again once every thread has ended. When the system has no memory
/// for as many threads, those it could start do the work; for none,
/// OutOfMemoryError.
std::vector<int> RunInOrder(std::size_t count, unsigned jobs, const OrderedTask& task,
                            std::ostream& out, std::ostream& err,
                            OnBrokenPipe pipe = OnBrokenPipe::End);

}  // namespace tolvane::cli
