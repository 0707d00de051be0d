#ifndef VORX_FAKE_CALL_LOG_H
#define VORX_FAKE_CALL_LOG_H

#include <string>

namespace fake_encoder {

// Appends one line to the plan's log. The file is opened and closed for
// each line, so the log is complete whichever way the process ends, and no
// descriptor of ours is open while a tag writer looks at the output file.
void logCall(const std::string& line);

}  // namespace fake_encoder

#endif
