#include "sim/PtyPanelSimulator.h"

#include <chrono>
#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <stdexcept>
#include <sys/ioctl.h>
#include <termios.h>
#include <thread>
#include <unistd.h>

namespace sim {

PtyPanelSimulator::PtyPanelSimulator(PanelBus& bus)
    : SimLink(bus)
{
    char name[256] = {};
    termios raw {};
    cfmakeraw(&raw);
    if (::openpty(&master_, &slave_, name, &raw, nullptr) != 0)
        throw std::runtime_error("the panel simulator cannot open a pseudo-terminal");
    ::fcntl(master_, F_SETFD, FD_CLOEXEC);
    ::fcntl(slave_, F_SETFD, FD_CLOEXEC);
    slavePath_ = name;
    Start();
}

PtyPanelSimulator::~PtyPanelSimulator()
{
    Stop();
    ::close(master_);
    ::close(slave_);
}

void PtyPanelSimulator::Poll()
{
    pollfd fd { master_, POLLIN, 0 };
    if (::poll(&fd, 1, 20) <= 0 || !(fd.revents & POLLIN))
        return;
    busy_ = true;
    std::uint8_t buffer[4096];
    const ssize_t count = ::read(master_, buffer, sizeof buffer);
    if (count > 0)
        Deliver(buffer, static_cast<std::size_t>(count));
    busy_ = false;
}

int LineSpeedOf(int fd);

int PtyPanelSimulator::Speed() const
{
    // The terminal settings are shared by both ends' views of the slave, so the kept end sees the PC's.
    // While the PC sets the speed, Qt first clears any rate of its own by setting every speed bit, which
    // the kernel shows for a moment as 4,000,000 baud; no test line runs at it. Bytes read in that moment
    // were sent at the speed before or after the change, so the line waits (bounded) for that one.
    constexpr int speedBeingSet = 4000000;
    int speed = LineSpeedOf(slave_);
    for (int tries = 0; speed == speedBeingSet && tries < 2000; ++tries) {
        std::this_thread::sleep_for(std::chrono::microseconds(50));
        speed = LineSpeedOf(slave_);
    }
    return speed;
}

bool PtyPanelSimulator::Quiet() const
{
    // A pseudo-terminal moves written bytes to the other side in a kernel work item, so a byte count taken
    // right after a write can miss them; a poll of each side first waits for that work to finish.
    pollfd sides[2] = { { master_, POLLIN, 0 }, { slave_, POLLIN, 0 } };
    ::poll(sides, 2, 0);
    int fromPc = 0;
    int toPc = 0;
    if (::ioctl(master_, FIONREAD, &fromPc) != 0 || ::ioctl(slave_, FIONREAD, &toPc) != 0)
        return false;
    return fromPc == 0 && toPc == 0 && !busy_;
}

} // namespace sim
