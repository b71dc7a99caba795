/*
 * A host program of libTALVEXDLL.so written in plain C: what the library refuses, and what it keeps. The
 * trace ring under more lines than it holds, a network password change that could not be sent, a phone
 * number carrying modem commands, a too short message, baud rates of 0 and less and an over-long password.
 * The far end is a loopback socket of its own. Exit status 0 when every check passed.
 */
#define _DEFAULT_SOURCE
#include "HostChecks.h"
#include "PlainHost.h"
#include "commlib/TALVEXDLL.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <stdio.h>
#include <string.h>
#include <sys/socket.h>
#include <time.h>
#include <unistd.h>

static const char* const Password = "Secret1";

/* Whether a waiting trace line holds text; every waiting line is read. A line holding avoid counts as a
 * failed check. */
static int TraceHas(const char* text, const char* avoid)
{
    int found = 0;
    for (const char* line = getNextDebugStr(); line; line = getNextDebugStr()) {
        found = found || strstr(line, text) != NULL;
        if (avoid && strstr(line, avoid)) {
            fprintf(stderr, "trace line shows a password: %s\n", line);
            ++failures;
        }
    }
    return found;
}

/* The first byte the far end reads within 3 s, or -1. */
static int FirstByte(int peer)
{
    struct pollfd in = { peer, POLLIN, 0 };
    unsigned char byte = 0;
    if (poll(&in, 1, 3000) <= 0 || read(peer, &byte, 1) != 1)
        return -1;
    return byte;
}

static void TheTraceRingLosesOnlyItsOldestLine(void)
{
    while (getNextDebugStr()) { }
    for (int handle = 1; handle <= 33; ++handle)
        TxRequestConfig(handle, 250); /* not a bus address: one refusal line each */
    int count = 0;
    char first[200] = "", last[200] = "";
    for (const char* line = getNextDebugStr(); line; line = getNextDebugStr()) {
        if (count++ == 0)
            snprintf(first, sizeof first, "%s", line);
        snprintf(last, sizeof last, "%s", line);
    }
    CHECK(count == 32);
    CHECK(strncmp(first, "CH:2 TxRequestConfig refused", 28) == 0);
    CHECK(strncmp(last, "CH:33 TxRequestConfig refused", 29) == 0);
}

static void OnALink(int handle, int peer)
{
    /* The phone number's control characters would reach the modem as commands: nothing is written. */
    CHECK(dialModem(handle, "555\rAT&F&W\rATDT 0900") == 0);
    CHECK(TraceHas("dialModem refused: a control character in the phone number", NULL));
    comOutputChar(handle, 'Z');
    CHECK(FirstByte(peer) == 'Z');

    /* Shorter than a header and its CRC: refused, the caller's bytes untouched. */
    unsigned char tooShort[5] = { 5, 2, 0, 21, 0x77 };
    _queMessage(handle, tooShort, 5);
    CHECK(tooShort[3] == 21 && tooShort[4] == 0x77);
    CHECK(TraceHas("queMessage refused: a message of 5 bytes", NULL));

    /* During a gateway logon the message is refused, and the channel keeps the password the panels know. */
    setGwConnInProg(handle, 1);
    TxSetNwPassword(handle, 5, 0, "Other22");
    CHECK(strcmp(getAsciiPassStr(handle), Password) == 0);
    setGwConnInProg(handle, 0);
    TxSetNwPassword(handle, 5, 0, "Other22");
    CHECK(strcmp(getAsciiPassStr(handle), "Other22") == 0);
}

static void OnASerialLineNotOpened(void)
{
    const int handle = SetupTALVEXComOpen(Password, 7, 9600, "", "", 0, 0);
    CHECK(handle >= 1 && handle <= 99);
    /* No open port: nothing is sent, and the password stays. */
    TxSetNwPassword(handle, 5, 0, "Third33");
    CHECK(strcmp(getAsciiPassStr(handle), Password) == 0);

    const int bauds[] = { 0, -9600 };
    for (int i = 0; i < 2; ++i) {
        SetBaudrate(handle, bauds[i]);
        CHECK(GetBaudrate(handle) == 9600);
        CHECK(TraceHas("SetBaudrate refused: baud rate", NULL));
        CHECK(SetupTALVEXComOpen(Password, 7, bauds[i], "", "", 0, 0) == 0xFFFF);
        CHECK(TraceHas("SetupTALVEXComOpen refused: baud rate", NULL));
    }
    _closeTALVEXCom(handle);
}

int main(void)
{
    InitNetworkCom();
    TheTraceRingLosesOnlyItsOldestLine();

    char portText[16];
    const int listener = ListenOnLoopback(4, portText, sizeof portText);
    CHECK(listener >= 0);
    /* Longer than Set Network Password carries: refused, and the trace never shows it. */
    CHECK(SetupTALVEXComOpen("Sixteen-letters!", 0, 0, "127.0.0.1", portText, 1, 1) == 0xFFFF);
    CHECK(TraceHas(
        "SetupTALVEXComOpen refused: network password longer than 15 characters", "Sixteen-letters!"));

    const int handle = SetupTALVEXComOpen(Password, 0, 0, "127.0.0.1", portText, 1, 1);
    CHECK(handle >= 1 && handle <= 99);
    const long long deadline = NowMs() + 3000;
    while (!getTcpConnectState(handle) && NowMs() < deadline) {
        struct timespec pause = { 0, 1000000L };
        nanosleep(&pause, NULL);
    }
    struct pollfd pending = { listener, POLLIN, 0 };
    const int peer = poll(&pending, 1, 3000) == 1 ? accept(listener, NULL, NULL) : -1;
    CHECK(peer >= 0);
    if (peer >= 0) {
        OnALink(handle, peer);
        close(peer);
    }
    _closeTALVEXCom(handle);
    close(listener);

    OnASerialLineNotOpened();
    if (failures == 0)
        printf("all checks passed\n");
    return failures == 0 ? 0 : 1;
}
