// The line speed of a terminal as the kernel keeps it: a program may set it as a standard rate or as any
// rate of its own (termios2), so it is read the second way, which tells both. This file includes the
// kernel's terminal definitions alone, as they cannot share a file with the C library's.
#include <asm/ioctls.h>
#include <asm/termbits.h>

extern "C" int ioctl(int fd, unsigned long request, ...);

namespace sim {

int LineSpeedOf(int fd)
{
    termios2 settings {};
    if (ioctl(fd, TCGETS2, &settings) != 0)
        return 0;
    return static_cast<int>(settings.c_ospeed);
}

} // namespace sim
