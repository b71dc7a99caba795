#pragma once
// The far end of a serial line in a test: the master side of a pseudo-terminal, whose slave device the
// program opens as its serial port (map a COM number to SlavePath() with the setting Com/Port<n>).
#include <fcntl.h>
#include <gtest/gtest.h>
#include <stdlib.h>
#include <string>
#include <unistd.h>

class PtyPeer {
public:
    PtyPeer()
    {
        master_ = posix_openpt(O_RDWR | O_NOCTTY | O_NONBLOCK);
        grantpt(master_);
        unlockpt(master_);
        slavePath_ = ptsname(master_);
    }
    ~PtyPeer() { close(master_); }
    PtyPeer(const PtyPeer&) = delete;
    PtyPeer& operator=(const PtyPeer&) = delete;

    const std::string& SlavePath() const { return slavePath_; }
    void Write(const std::string& bytes)
    {
        EXPECT_EQ(write(master_, bytes.data(), bytes.size()), ssize_t(bytes.size()));
    }
    // Everything received so far.
    const std::string& Received()
    {
        char buffer[256];
        ssize_t count;
        while ((count = read(master_, buffer, sizeof buffer)) > 0)
            received_.append(buffer, static_cast<std::size_t>(count));
        return received_;
    }
    void Clear()
    {
        Received();
        received_.clear();
    }

private:
    int master_ = -1;
    std::string slavePath_;
    std::string received_;
};
