#pragma once
// Proves that a call returns: while a Watchdog stands, a call that does not return within its seconds
// ends the test program with a message naming the call, rather than holding the test run for ever.
#include <csignal>
#include <cstring>
#include <unistd.h>

class Watchdog {
public:
    Watchdog(const char* what, unsigned seconds)
    {
        What() = what;
        struct sigaction action { };
        action.sa_handler = [](int) {
            const char* prefix = "\nDid not return in time: ";
            (void)!::write(STDERR_FILENO, prefix, std::strlen(prefix));
            (void)!::write(STDERR_FILENO, What(), std::strlen(What()));
            (void)!::write(STDERR_FILENO, "\n", 1);
            ::_exit(124);
        };
        ::sigaction(SIGALRM, &action, &previous_);
        ::alarm(seconds);
    }
    ~Watchdog()
    {
        ::alarm(0);
        ::sigaction(SIGALRM, &previous_, nullptr);
    }
    Watchdog(const Watchdog&) = delete;
    Watchdog& operator=(const Watchdog&) = delete;

private:
    static const char*& What()
    {
        static const char* what = "";
        return what;
    }
    struct sigaction previous_ { };
};
