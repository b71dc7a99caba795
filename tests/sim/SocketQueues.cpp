#include "sim/SocketQueues.h"

#include <dirent.h>
#include <linux/tcp.h>
#include <netinet/in.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <sys/stat.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>

namespace sim {

namespace {

std::optional<tcp_info> Info(int fd)
{
    tcp_info info {};
    socklen_t length = sizeof info;
    if (::getsockopt(fd, IPPROTO_TCP, TCP_INFO, &info, &length) != 0)
        return std::nullopt;
    return info;
}

// The data bytes written at this end so far, sent or not; the handshake is not counted (unlike the
// acknowledged-bytes figure, which counts the connecting side's SYN).
std::optional<std::uint64_t> BytesWritten(int fd)
{
    const auto info = Info(fd);
    if (!info)
        return std::nullopt;
    return info->tcpi_bytes_sent - info->tcpi_bytes_retrans + info->tcpi_notsent_bytes;
}

std::optional<std::uint64_t> BytesReceived(int fd)
{
    const auto info = Info(fd);
    if (!info)
        return std::nullopt;
    return info->tcpi_bytes_received;
}

bool SameAddress(const sockaddr_in& a, const sockaddr_in& b)
{
    return a.sin_family == b.sin_family && a.sin_port == b.sin_port && a.sin_addr.s_addr == b.sin_addr.s_addr;
}

bool Addresses(int fd, sockaddr_in& local, sockaddr_in& peer)
{
    socklen_t length = sizeof local;
    if (::getsockname(fd, reinterpret_cast<sockaddr*>(&local), &length) != 0 || local.sin_family != AF_INET)
        return false;
    length = sizeof peer;
    return ::getpeername(fd, reinterpret_cast<sockaddr*>(&peer), &length) == 0;
}

} // namespace

std::optional<std::size_t> UnreadBytes(int fd)
{
    int count = 0;
    if (::ioctl(fd, FIONREAD, &count) != 0)
        return std::nullopt;
    return static_cast<std::size_t>(count);
}

bool NothingInFlight(int writer, int reader)
{
    // The writer is asked first, so a byte it wrote before the question and that is still on its way can
    // never be hidden by one written later; a caller makes sure nothing is written meanwhile.
    const auto written = BytesWritten(writer);
    const auto received = BytesReceived(reader);
    return written && received && *written == *received;
}

bool EndsOfOneConnection(int a, int b)
{
    sockaddr_in aLocal {}, aPeer {}, bLocal {}, bPeer {};
    return a >= 0 && b >= 0 && a != b && Addresses(a, aLocal, aPeer) && Addresses(b, bLocal, bPeer)
        && SameAddress(aLocal, bPeer) && SameAddress(aPeer, bLocal);
}

int PeerEndInProcess(int fd)
{
    DIR* folder = ::opendir("/proc/self/fd");
    if (!folder)
        return -1;
    int found = -1;
    while (const dirent* entry = ::readdir(folder)) {
        char* end = nullptr;
        const long number = std::strtol(entry->d_name, &end, 10);
        if (end == entry->d_name || *end != '\0' || number == ::dirfd(folder))
            continue;
        struct stat status {};
        if (::fstat(static_cast<int>(number), &status) != 0 || !S_ISSOCK(status.st_mode))
            continue;
        if (EndsOfOneConnection(fd, static_cast<int>(number))) {
            found = static_cast<int>(number);
            break;
        }
    }
    ::closedir(folder);
    return found;
}

} // namespace sim
