/*
 * Keeps trace lines in a fixed ring of character arrays. AddAlways writes at write_ and Next reads
 * at read_, while unread_ counts the lines between them, so a full ring gives up its oldest line.
 */
#include "comm/DebugTrace.h"

#include <algorithm>
#include <cstring>

namespace comm {

void DebugTrace::AddAlways(std::string_view text)
{
    auto& line = lines_[write_];
    // One byte is held back for the terminating zero.
    const std::size_t count = std::min(text.size(), LineSize - 1);
    std::memcpy(line.data(), text.data(), count);
    line[count] = '\0';
    write_ = (write_ + 1) % Lines;
    if (unread_ == Lines)
        read_ = write_; // the oldest line was overwritten
    else
        ++unread_;
}

const char* DebugTrace::Next()
{
    if (unread_ == 0)
        return nullptr;
    const char* line = lines_[read_].data();
    read_ = (read_ + 1) % Lines;
    --unread_;
    return line;
}

void DebugTrace::Reset()
{
    for (auto& line : lines_)
        line.fill('\0');
    write_ = 0;
    read_ = 0;
    unread_ = 0;
}

} // namespace comm
