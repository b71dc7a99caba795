/*
 * A host program of libTALVEXDLL.so written in plain C, with no event loop: it opens a TCP channel to the
 * panel simulator (the helper program named by argv[1]), queues requests, reads the replies with
 * GetNetMessage and the trace with getNextDebugStr, checks the library's own message forms as the panels
 * receive them, runs the gateway logon, and closes; with "flood", it acknowledges a flood of live events
 * instead. Exit status 0 when every check passed.
 */
#define _XOPEN_SOURCE 700
#define _DEFAULT_SOURCE
#include "HostChecks.h"
#include "PlainHost.h"
#include "commlib/TALVEXDLL.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <termios.h>
#include <time.h>
#include <unistd.h>

static const char* const Password = "Secret1";
/* The bound of every wait for the helper or the line: generous, as a loaded machine is slow and a wait
 * that succeeds ends at once. */
enum { WaitLimitMs = 30000 };

struct Helper {
    pid_t pid;
    int input; /* the helper's standard input: closing it ends the helper */
    int output; /* the helper's standard output */
    char pending[8192];
    size_t used;
};

static int StartHelper(struct Helper* helper, const char* program, const char* mode)
{
    int toHelper[2], fromHelper[2];
    if (pipe(toHelper) != 0 || pipe(fromHelper) != 0)
        return 0;
    helper->pid = fork();
    if (helper->pid == 0) {
        dup2(toHelper[0], STDIN_FILENO);
        dup2(fromHelper[1], STDOUT_FILENO);
        close(toHelper[1]);
        close(fromHelper[0]);
        execl(program, program, Password, mode, (char*)NULL);
        _exit(127);
    }
    close(toHelper[0]);
    close(fromHelper[1]);
    helper->input = toHelper[1];
    helper->output = fromHelper[0];
    helper->used = 0;
    return helper->pid > 0;
}

static void StopHelper(struct Helper* helper)
{
    close(helper->input);
    close(helper->output);
    waitpid(helper->pid, NULL, 0);
}

/* The helper's next line (without its newline) within timeoutMs; 0 when none came. */
static int NextLine(struct Helper* helper, char* line, size_t size, int timeoutMs)
{
    const long long deadline = NowMs() + timeoutMs;
    for (;;) {
        char* end = memchr(helper->pending, '\n', helper->used);
        if (end) {
            size_t length = (size_t)(end - helper->pending);
            if (length >= size)
                length = size - 1;
            memcpy(line, helper->pending, length);
            line[length] = '\0';
            helper->used -= (size_t)(end - helper->pending) + 1;
            memmove(helper->pending, end + 1, helper->used);
            return 1;
        }
        const long long left = deadline - NowMs();
        if (left <= 0)
            return 0;
        struct pollfd in = { helper->output, POLLIN, 0 };
        if (poll(&in, 1, (int)left) <= 0)
            continue;
        const ssize_t count
            = read(helper->output, helper->pending + helper->used, sizeof helper->pending - helper->used);
        if (count <= 0)
            return 0;
        helper->used += (size_t)count;
    }
}

/* The next message the panels received, as bytes; its length, 0 when none came in time. */
static size_t NextMessage(struct Helper* helper, unsigned char* message, size_t size)
{
    char line[4096];
    while (NextLine(helper, line, sizeof line, WaitLimitMs)) {
        if (strncmp(line, "MSG ", 4) != 0)
            continue;
        size_t length = 0;
        for (const char* hex = line + 4; hex[0] && hex[1] && length < size; hex += 2) {
            unsigned int byte = 0;
            sscanf(hex, "%2x", &byte);
            message[length++] = (unsigned char)byte;
        }
        return length;
    }
    return 0;
}

static int WaitForConnection(int handle)
{
    const long long deadline = NowMs() + WaitLimitMs;
    while (!getTcpConnectState(handle) && NowMs() < deadline)
        Pause(1);
    return getTcpConnectState(handle);
}

static int OpenChannel(struct Helper* helper)
{
    char line[64];
    unsigned int port = 0;
    if (!NextLine(helper, line, sizeof line, WaitLimitMs) || sscanf(line, "PORT %u", &port) != 1)
        return 0xFFFF;
    char portText[16];
    snprintf(portText, sizeof portText, "%u", port);
    const int handle = SetupTALVEXComOpen(Password, 0, 0, "127.0.0.1", portText, 1, 1);
    if (handle != 0xFFFF)
        CHECK(WaitForConnection(handle));
    return handle;
}

static int TraceHas(const char* text)
{
    int found = 0;
    for (const char* line = getNextDebugStr(); line; line = getNextDebugStr())
        found = found || strstr(line, text) != NULL;
    return found;
}

static void BeforeInitialisation(void)
{
    CHECK(QVProtocolForm == NULL);
    CHECK(SetupTALVEXComOpen(Password, 1, 9600, "", "", 0, 1) == 0xFFFF);
    CHECK(getNextDebugStr() == NULL);
    unsigned char buffer[132];
    CHECK(GetNetMessage(1, buffer) == 0);
    TxRequestConfig(1, 5); /* reaches nothing */
    const unsigned char digits[] = { '1', '2', '3' };
    CHECK(calc_crc16(digits, 3) == 0x9752);
}

static void RequestsAndReplies(const char* helperProgram)
{
    struct Helper helper;
    CHECK(StartHelper(&helper, helperProgram, "plain"));
    /* A port text that is not a port number is refused, not resolved. */
    CHECK(SetupTALVEXComOpen(Password, 0, 0, "127.0.0.1", "echo", 1, 1) == 0xFFFF);
    const int handle = OpenChannel(&helper);
    CHECK(handle >= 1 && handle <= 99);
    CHECK(GetComPortState(handle));
    CHECK(strcmp(_getTcpAddr(handle), "127.0.0.1") == 0);
    debugOn(1);

    /* Request Configuration: node 5 answers with a TCP/IP report (type 87), which this library never
     * returns, and then the Configuration Report. */
    TxRequestConfig(handle, 5);
    unsigned char message[132];
    CHECK(NextMessage(&helper, message, sizeof message) == 8 && message[3] == 7);
    unsigned char reply[132];
    memset(reply, 0, sizeof reply);
    const long long deadline = NowMs() + WaitLimitMs;
    while (!GetNetMessage(handle, reply) && NowMs() < deadline)
        Pause(1);
    CHECK(reply[3] == 8 && reply[1] == 5 && reply[6] == 0x42);
    CHECK(GetNetMessage(handle, reply) == 0);
    CHECK(getRxLightStatus() == 1);
    CHECK(TraceHas("Bad message type"));

    /* A request queued by hand gets its CRC in the caller's copy. */
    unsigned char status[8] = { 5, 2, 0, 21, 0, 0, 0, 0 };
    const int value = calc_crc16((const unsigned char*)"Secret1", 8);
    status[4] = (unsigned char)(value >> 8);
    status[5] = (unsigned char)value;
    _queMessage(handle, status, 8);
    CHECK(calc_crc16(status, 6) == status[6] * 256 + status[7]);
    CHECK(NextMessage(&helper, message, sizeof message) == 8 && message[3] == 21);
    memset(reply, 0, sizeof reply);
    const long long deadline2 = NowMs() + WaitLimitMs;
    while (!GetNetMessage(handle, reply) && NowMs() < deadline2)
        Pause(1);
    CHECK(reply[3] == 22);
    CHECK(txQueEmpty(handle));

    /* The library's own forms. */
    unsigned char inputs[86];
    memset(inputs, 0x11, sizeof inputs);
    TxSetInputConfig(handle, 5, inputs);
    size_t length = NextMessage(&helper, message, sizeof message);
    CHECK(length == 94 && message[3] == 34 && message[2] == 0 && message[6] == 0x11 && message[91] == 0x11);

    TxSetDoorMode(handle, 5, 3);
    length = NextMessage(&helper, message, sizeof message);
    CHECK(length == 10 && message[3] == 23 && message[6] == 0 && message[7] == 3);

    const unsigned char cards[3] = { 0x12, 0x34, 0x56 };
    TxSetCardStatus(handle, 5, 0x0102, 10, 13, cards, 0);
    length = NextMessage(&helper, message, sizeof message);
    CHECK(length > 12 && message[3] == 19 && message[2] == 1 && message[6] == 1 && message[7] == 2);
    CHECK(message[8] == 4 && message[10] == 0 && message[11] == 10);
    TxSetCardStatus(handle, 5, 0x0102, 10, 13, cards, 1);
    length = NextMessage(&helper, message, sizeof message);
    CHECK(message[3] == 19 && message[2] == 0);

    TxPCServerStatus(handle, 5, 1, 0);
    length = NextMessage(&helper, message, sizeof message);
    CHECK(length == 10 && message[3] == 6 && message[6] == 0x80 && message[7] == 0);

    unsigned char output[12] = { 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12 };
    TxSetOutput2Cfg(handle, 5, 1, output); /* output 1: one 12-byte block, whatever n */
    length = NextMessage(&helper, message, sizeof message);
    CHECK(length == 20 && message[3] == 70 && message[2] == 0x81 && message[6] == 1 && message[17] == 12);

    unsigned char codes[32];
    memset(codes, 7, sizeof codes);
    _TxSetFAC16(handle, 5, 2, codes);
    length = NextMessage(&helper, message, sizeof message);
    CHECK(message[3] == 52 && message[2] == 3);
    TxSetFAC16_(handle, 5, 2, codes);
    unsigned char second[132];
    CHECK(NextMessage(&helper, second, sizeof second) == length && memcmp(message, second, length) == 0);

    /* The trace shows the socket's events in the library's words. */
    _closeTALVEXCom(handle);
    CHECK(GetComPortState(handle) == 0);
    CHECK(_getTcpAddr(handle) == NULL);
    StopHelper(&helper);
}

static void GatewayLogon(const char* helperProgram)
{
    struct Helper helper;
    CHECK(StartHelper(&helper, helperProgram, "gateway"));
    const int handle = OpenChannel(&helper);
    CHECK(handle >= 1 && handle <= 99);
    while (getNextDebugStr()) { }
    CHECK(connect2Gateway(handle) == 1);
    CHECK(gatwayOn(handle) == 1);
    CHECK(gwConnInProg(handle) == 0);
    CHECK(TraceHas(" GW Connect: Got GATEWAY IS ON"));
    /* Behind the gateway, requests reach the panels once the line is quiet. */
    TxRequestStatus(handle, 5);
    unsigned char message[132];
    CHECK(NextMessage(&helper, message, sizeof message) == 8 && message[3] == 21);
    _closeTALVEXCom(handle);
    StopHelper(&helper);
}

/* Node 5 floods 1,000 live events, more than the transmit queue holds Acks: the host acknowledges each as
 * it takes it, every TxAck says it was queued, and every Ack reaches the panel, none dropped. */
static void EventFlood(const char* helperProgram)
{
    enum { Events = 1000 };
    struct Helper helper;
    CHECK(StartHelper(&helper, helperProgram, "flood"));
    const int handle = OpenChannel(&helper);
    CHECK(handle >= 1 && handle <= 99);
    TxRequestStatus(handle, 5);
    unsigned char message[132];
    int events = 0, queued = 0;
    const long long deadline = NowMs() + 2 * WaitLimitMs;
    while (events < Events && NowMs() < deadline) {
        if (!GetNetMessage(handle, message)) {
            Pause(1);
            continue;
        }
        if (message[3] != 12 || message[1] != 5)
            continue;
        ++events;
        queued += TxAck(handle, 5, 12) == 1;
    }
    if (events != Events || queued != Events)
        fprintf(stderr, "%d of %d events taken, %d Acks queued\n", events, Events, queued);
    CHECK(events == Events);
    CHECK(queued == Events);
    int acks = 0;
    size_t length = 0;
    while (acks < Events && (length = NextMessage(&helper, message, sizeof message)) != 0)
        acks += length == 6 && message[0] == 5 && message[2] == 12 && message[3] == 4;
    CHECK(acks == Events);
    if (acks != Events)
        fprintf(stderr, "%d of %d Acks reached the panel\n", acks, Events);
    _closeTALVEXCom(handle);
    StopHelper(&helper);
}

/* Reads from fd until count bytes came or the wait ran out; how many came. */
static size_t ReadFor(int fd, unsigned char* bytes, size_t count)
{
    size_t got = 0;
    const long long deadline = NowMs() + WaitLimitMs;
    while (got < count && NowMs() < deadline) {
        struct pollfd in = { fd, POLLIN, 0 };
        if (poll(&in, 1, 50) <= 0)
            continue;
        const ssize_t n = read(fd, bytes + got, count - got);
        if (n > 0)
            got += (size_t)n;
    }
    return got;
}

/* A serial line on a pseudo-terminal, named for COM 7 in the program's settings file. */
static void SerialLine(void)
{
    const int master = posix_openpt(O_RDWR | O_NOCTTY);
    CHECK(master >= 0 && grantpt(master) == 0 && unlockpt(master) == 0);
    struct termios raw;
    tcgetattr(master, &raw);
    cfmakeraw(&raw);
    tcsetattr(master, TCSANOW, &raw);
    char folder[] = "/tmp/talvexdll-XXXXXX";
    CHECK(mkdtemp(folder) != NULL);
    char path[256];
    snprintf(path, sizeof path, "%s/Halvorine", folder);
    mkdir(path, 0700);
    snprintf(path, sizeof path, "%s/Halvorine/Talvex.conf", folder);
    FILE* settings = fopen(path, "w");
    CHECK(settings != NULL);
    fprintf(settings, "[General]\nLanguage=0\n\n[Com]\nPort7=%s\n", ptsname(master));
    fclose(settings);
    setenv("XDG_CONFIG_HOME", folder, 1);

    const int handle = SetupTALVEXComOpen(Password, 7, 9600, "", "", 0, 1);
    CHECK(handle >= 1 && handle <= 99);
    CHECK(GetComPortState(handle));
    CHECK(GetComPort(handle) == 7 && GetBaudrate(handle) == 9600);

    TxRequestStatus(handle, 5);
    unsigned char frame[12];
    CHECK(ReadFor(master, frame, sizeof frame) == sizeof frame);
    CHECK(frame[0] == 0xAA && frame[1] == 0x55 && frame[2] == 0xAA && frame[4] == 5 && frame[7] == 21);

    unsigned char report[12] = { 0xAA, 0x55, 0xAA, 5, 2, 5, 0, 22, 0, 9, 0, 0 };
    const int crc = calc_crc16(report + 4, 6);
    report[10] = (unsigned char)(crc >> 8);
    report[11] = (unsigned char)crc;
    CHECK(write(master, report, sizeof report) == (ssize_t)sizeof report);
    unsigned char reply[132];
    memset(reply, 0, sizeof reply);
    const long long deadline = NowMs() + WaitLimitMs;
    while (!GetNetMessage(handle, reply) && NowMs() < deadline)
        Pause(1);
    CHECK(reply[1] == 5 && reply[3] == 22);

    _closeTALVEXCom(handle);
    close(master);
    remove(path);
    snprintf(path, sizeof path, "%s/Halvorine", folder);
    rmdir(path);
    rmdir(folder);
}

int main(int argc, char** argv)
{
    if (argc < 2) {
        fprintf(stderr, "usage: %s <simulator helper> [flood]\n", argv[0]);
        return 2;
    }
    signal(SIGPIPE, SIG_IGN);
    BeforeInitialisation();
    InitNetworkCom();
    void* const engine = QVProtocolForm;
    CHECK(engine != NULL);
    InitNetworkCom(); /* a second call keeps the engine */
    CHECK(QVProtocolForm == engine);
    if (argc > 2 && strcmp(argv[2], "flood") == 0) {
        EventFlood(argv[1]);
    } else {
        RequestsAndReplies(argv[1]);
        GatewayLogon(argv[1]);
        SerialLine();
    }
    if (failures == 0)
        printf("all checks passed\n");
    return failures == 0 ? 0 : 1;
}
