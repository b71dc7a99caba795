/*
 * The receive path of libTALVEXDLL.so from a plain C host, against a hostile peer: a loopback socket that
 * this program writes raw bytes into. The host polls GetNetMessage every millisecond and never sends.
 * Exit status 0 when every check passed.
 */
#define _XOPEN_SOURCE 700
#define _DEFAULT_SOURCE
#include "HostChecks.h"
#include "PlainHost.h"
#include "commlib/TALVEXDLL.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/socket.h>
#include <time.h>
#include <unistd.h>

enum { FrameSize = 12, MessageSize = 8 };

/* A channel of the library connected to a peer socket of this program. */
struct Link {
    int handle;
    int peer;
};

static int OpenLink(struct Link* link)
{
    char portText[16];
    const int listener = ListenOnLoopback(1, portText, sizeof portText);
    if (listener < 0)
        return 0;
    link->handle = SetupTALVEXComOpen("Secret1", 0, 0, "127.0.0.1", portText, 1, 1);
    struct pollfd waiting = { listener, POLLIN, 0 };
    link->peer = link->handle != 0xFFFF && poll(&waiting, 1, 3000) == 1 ? accept(listener, NULL, NULL) : -1;
    close(listener);
    const long long deadline = NowMs() + 3000;
    while (link->peer >= 0 && !getTcpConnectState(link->handle) && NowMs() < deadline)
        Pause(1);
    return link->peer >= 0 && getTcpConnectState(link->handle);
}

static void CloseLink(struct Link* link)
{
    if (link->peer >= 0)
        close(link->peer);
    _closeTALVEXCom(link->handle);
}

static int PeerWrites(struct Link* link, const unsigned char* bytes, size_t count)
{
    size_t done = 0;
    while (done < count) {
        const ssize_t written = write(link->peer, bytes + done, count - done);
        if (written <= 0)
            return 0;
        done += (size_t)written;
    }
    return 1;
}

/* Frame number `number`: a Reader Status Report (type 22, 8 bytes) from node 5 that carries the number. */
static size_t PutFrame(unsigned char* place, int number)
{
    const unsigned char frame[FrameSize]
        = { 0xAA, 0x55, 0xAA, 5, 2, 5, (unsigned char)(number >> 8), 22, (unsigned char)number, 9, 0, 0 };
    memcpy(place, frame, FrameSize);
    const int crc = calc_crc16(place + 4, MessageSize - 2);
    place[10] = (unsigned char)(crc >> 8);
    place[11] = (unsigned char)crc;
    return FrameSize;
}

static int NumberOf(const unsigned char* message)
{
    return message[2] * 256 + message[4];
}

/* Polls every millisecond until `expected` messages came or the time-out passed; checks that they are
 * frames 0 .. expected-1 in order and returns how many came. */
static int ReceiveNumbered(int handle, int expected, int timeoutMs)
{
    unsigned char message[132];
    int received = 0;
    const long long deadline = NowMs() + timeoutMs;
    while (received < expected && NowMs() < deadline) {
        if (!GetNetMessage(handle, message)) {
            Pause(1);
            continue;
        }
        CHECK(message[3] == 22 && NumberOf(message) == received);
        ++received;
    }
    return received;
}

static void ABurstLargerThanTheRingArrivesWhole(void)
{
    struct Link link;
    CHECK(OpenLink(&link));
    enum { Frames = 1000 };
    static unsigned char stream[Frames * FrameSize];
    size_t used = 0;
    for (int i = 0; i < Frames; ++i)
        used += PutFrame(stream + used, i);
    CHECK(PeerWrites(&link, stream, used));
    const int received = ReceiveNumbered(link.handle, Frames, 15000);
    if (received != Frames)
        fprintf(stderr, "burst: %d of %d frames arrived\n", received, Frames);
    CHECK(received == Frames);
    CloseLink(&link);
}

static void FramesBehindNoiseAllArrive(void)
{
    struct Link link;
    CHECK(OpenLink(&link));
    enum { Frames = 200, Noise = 100 };
    static unsigned char stream[Frames * (Noise + FrameSize)];
    size_t used = 0;
    unsigned int random = 12345;
    for (int i = 0; i < Frames; ++i) {
        for (int k = 0; k < Noise; ++k) {
            random = random * 1664525u + 1013904223u;
            stream[used++] = (unsigned char)(random >> 24);
        }
        used += PutFrame(stream + used, i);
    }
    CHECK(PeerWrites(&link, stream, used));
    const int received = ReceiveNumbered(link.handle, Frames, 15000);
    if (received != Frames)
        fprintf(stderr, "noise: %d of %d frames arrived\n", received, Frames);
    CHECK(received == Frames);
    CloseLink(&link);
}

static void APartialFrameDoesNotHoldBackTheFramesBehindIt(void)
{
    struct Link link;
    CHECK(OpenLink(&link));
    /* Type 76 with 255 more bytes announced, which never come; nothing is queued to send. */
    unsigned char stream[8 + 3 * FrameSize] = { 0xAA, 0x55, 0xAA, 0x05, 0x02, 0x05, 0xFF, 0x4C };
    size_t used = 8;
    for (int i = 0; i < 3; ++i)
        used += PutFrame(stream + used, i);
    CHECK(PeerWrites(&link, stream, used));
    CHECK(ReceiveNumbered(link.handle, 3, 3000) == 3);
    CHECK(txQueEmpty(link.handle));
    CloseLink(&link);
}

static void WhatCameBeforeThePeerClosedIsDelivered(void)
{
    struct Link link;
    CHECK(OpenLink(&link));
    enum { Frames = 1000 };
    static unsigned char stream[Frames * FrameSize];
    size_t used = 0;
    for (int i = 0; i < Frames; ++i)
        used += PutFrame(stream + used, i);
    /* One frame, and then a burst larger than the ring, each followed at once by the close. */
    CHECK(PeerWrites(&link, stream, FrameSize));
    close(link.peer);
    link.peer = -1;
    CHECK(ReceiveNumbered(link.handle, 1, 3000) == 1);
    const long long deadline = NowMs() + 3000;
    while (getTcpConnectState(link.handle) && NowMs() < deadline)
        Pause(1);
    CHECK(!getTcpConnectState(link.handle));
    unsigned char message[132];
    CHECK(!GetNetMessage(link.handle, message));
    CloseLink(&link);

    CHECK(OpenLink(&link));
    CHECK(PeerWrites(&link, stream, used));
    close(link.peer);
    link.peer = -1;
    const long long closed = NowMs() + 3000;
    while (getTcpConnectState(link.handle) && NowMs() < closed)
        Pause(1);
    CHECK(ReceiveNumbered(link.handle, Frames, 15000) == Frames);
    CloseLink(&link);
}

int main(void)
{
    signal(SIGPIPE, SIG_IGN);
    InitNetworkCom();
    ABurstLargerThanTheRingArrivesWhole();
    FramesBehindNoiseAllArrive();
    APartialFrameDoesNotHoldBackTheFramesBehindIt();
    WhatCameBeforeThePeerClosedIsDelivered();
    if (failures == 0)
        printf("all checks passed\n");
    return failures == 0 ? 0 : 1;
}
