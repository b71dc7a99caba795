#include "comm/DebugTrace.h"

#include <algorithm>
#include <cstring>

namespace comm {

void DebugTrace::AddAlways(std::string_view text)
{
    auto& line = lines_[write_];
    const std::size_t count = std::min(text.size(), LineSize - 1);
    std::memcpy(line.data(), text.data(), count);
    line[count] = '\0';
    write_ = (write_ + 1) % Lines;
    lines_[write_].fill('\0');
}

const char* DebugTrace::Next()
{
    if (read_ == write_)
        return nullptr;
    const char* line = lines_[read_].data();
    read_ = (read_ + 1) % Lines;
    return line;
}

void DebugTrace::Reset()
{
    for (auto& line : lines_)
        line.fill('\0');
    write_ = 0;
    read_ = 0;
}

} // namespace comm
