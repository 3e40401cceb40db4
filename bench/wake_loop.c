/* What a wake-up costs on this machine by itself: a loop that sleeps to the
 * next 50 ms tick, as the tool's polling timer does, and does nothing else.
 *   bench-wake SECONDS
 * Prints "wakeups N", "cpu_s S" and "voluntary_switches V" for bench/bench.py. */
#include <stdio.h>
#include <stdlib.h>
#include <sys/resource.h>
#include <time.h>

int main(int argc, char **argv)
{
    const int seconds = argc > 1 ? atoi(argv[1]) : 0;
    if (seconds < 1) {
        fprintf(stderr, "usage: bench-wake SECONDS\n");
        return 2;
    }
    const long tickNs = 50L * 1000 * 1000;
    const int wakeups = seconds * 20;
    struct rusage u0, u1;
    struct timespec next;
    clock_gettime(CLOCK_MONOTONIC, &next);
    getrusage(RUSAGE_SELF, &u0);
    for (int i = 0; i < wakeups; ++i) {
        next.tv_nsec += tickNs;
        if (next.tv_nsec >= 1000000000L) {
            next.tv_nsec -= 1000000000L;
            ++next.tv_sec;
        }
        clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &next, NULL);
    }
    getrusage(RUSAGE_SELF, &u1);
    const double cpu = (double)(u1.ru_utime.tv_sec - u0.ru_utime.tv_sec)
                       + (double)(u1.ru_stime.tv_sec - u0.ru_stime.tv_sec)
                       + (double)(u1.ru_utime.tv_usec - u0.ru_utime.tv_usec) / 1e6
                       + (double)(u1.ru_stime.tv_usec - u0.ru_stime.tv_usec) / 1e6;
    printf("wakeups %d\ncpu_s %.6f\nvoluntary_switches %ld\n", wakeups, cpu,
           u1.ru_nvcsw - u0.ru_nvcsw);
    return 0;
}
