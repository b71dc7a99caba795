/*
 * What the plain C hosts of libTALVEXDLL.so share: the monotonic clock, short pauses and a listening
 * loopback socket for the far end of a channel. The including program defines its feature macros first.
 */
#ifndef TALVEX_TESTS_PLAIN_HOST_H
#define TALVEX_TESTS_PLAIN_HOST_H

#include <arpa/inet.h>
#include <netinet/in.h>
#include <stdio.h>
#include <string.h>
#include <sys/socket.h>
#include <time.h>

static inline long long NowMs(void)
{
    struct timespec now;
    clock_gettime(CLOCK_MONOTONIC, &now);
    return (long long)now.tv_sec * 1000 + now.tv_nsec / 1000000;
}

static inline void Pause(int ms)
{
    struct timespec pause = { 0, (long)ms * 1000000L };
    nanosleep(&pause, NULL);
}

/* A listening loopback socket, or -1; its port number goes to portText. */
static inline int ListenOnLoopback(int backlog, char* portText, size_t size)
{
    const int listener = socket(AF_INET, SOCK_STREAM, 0);
    struct sockaddr_in address;
    memset(&address, 0, sizeof address);
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    if (listener < 0 || bind(listener, (struct sockaddr*)&address, sizeof address) != 0
        || listen(listener, backlog) != 0 || getsockname(listener, (struct sockaddr*)&address, &length) != 0)
        return -1;
    snprintf(portText, size, "%u", (unsigned)ntohs(address.sin_port));
    return listener;
}

#endif
