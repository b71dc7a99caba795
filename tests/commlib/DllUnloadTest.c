/*
 * A host of libTALVEXDLL.so that exits while its worker threads still call the library: one worker is
 * inside a long text wait, the others call in a tight loop. Each run is a child process that must end by
 * itself, soon and with status 0: no crash, and no call left waiting for the library's stopped thread.
 * Exit status 0 when every run did.
 */
#define _XOPEN_SOURCE 700
#define _DEFAULT_SOURCE
#include "PlainHost.h"
#include "commlib/TALVEXDLL.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <pthread.h>
#include <signal.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

enum { Runs = 40, Workers = 4, RunLimitMs = 5000, LongWaitTicks = 546 /* 30 s */ };

static int handle = 0xFFFF;

static void* Caller(void* unused)
{
    (void)unused;
    unsigned char message[132];
    for (;;) {
        getNextDebugStr();
        GetNetMessage(handle, message);
        txQueEmpty(handle);
        TxRequestStatus(handle, 5);
        getTcpConnectState(handle);
    }
    return NULL;
}

static void* LongWaiter(void* unused)
{
    (void)unused;
    for (;;)
        wait4Str(handle, "a text that never comes", LongWaitTicks);
    return NULL;
}

/* One run: the library connected to a peer of this process, the workers started, and then exit. */
static void Run(int run)
{
    InitNetworkCom();
    debugOn(1);
    char portText[16];
    const int listener = ListenOnLoopback(1, portText, sizeof portText);
    if (listener < 0)
        _exit(3);
    handle = SetupTALVEXComOpen("Secret1", 0, 0, "127.0.0.1", portText, 1, 1);
    struct pollfd waiting = { listener, POLLIN, 0 };
    if (handle == 0xFFFF || poll(&waiting, 1, 3000) != 1 || accept(listener, NULL, NULL) < 0)
        _exit(4);
    const long long deadline = NowMs() + 3000;
    while (!getTcpConnectState(handle) && NowMs() < deadline)
        Pause(1);

    pthread_t thread;
    pthread_create(&thread, NULL, LongWaiter, NULL);
    for (int i = 0; i < Workers; ++i)
        pthread_create(&thread, NULL, Caller, NULL);
    Pause(5 + run % 7);
    exit(0); /* the library is unloaded while the workers run */
}

int main(void)
{
    signal(SIGPIPE, SIG_IGN);
    int crashed = 0, hung = 0, failed = 0;
    for (int run = 0; run < Runs; ++run) {
        fflush(NULL);
        const pid_t child = fork();
        if (child == 0)
            Run(run);
        int status = 0;
        pid_t ended = 0;
        const long long deadline = NowMs() + RunLimitMs;
        while ((ended = waitpid(child, &status, WNOHANG)) == 0 && NowMs() < deadline)
            Pause(2);
        if (ended == 0) {
            kill(child, SIGKILL);
            waitpid(child, &status, 0);
            ++hung;
        } else if (WIFSIGNALED(status)) {
            ++crashed;
        } else if (WEXITSTATUS(status) != 0) {
            ++failed;
        }
    }
    printf("%d runs: %d crashed, %d hung, %d failed\n", Runs, crashed, hung, failed);
    return crashed == 0 && hung == 0 && failed == 0 ? 0 : 1;
}
