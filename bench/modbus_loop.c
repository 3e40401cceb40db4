/* The reference master: a plain libmodbus loop reading the five registers
 * the tool reads (station 1, holding registers 0 to 4).
 *   bench-modbus DEVICE N [WARMUP [INTERVAL_MS [BAUD]]]
 * Back to back, or one read each INTERVAL_MS from the start of the last;
 * at 9600 baud unless BAUD is given.
 * Prints "key value..." lines for bench/bench.py: each read's time and the
 * CPU the loop took. */
#include <modbus.h>

#include <errno.h>
#include <stdio.h>
#include <stdlib.h>
#include <sys/resource.h>
#include <time.h>

static double now_us(void)
{
    struct timespec t;
    clock_gettime(CLOCK_MONOTONIC, &t);
    return (double)t.tv_sec * 1e6 + (double)t.tv_nsec / 1e3;
}

static double cpu_seconds(void)
{
    struct rusage u;
    getrusage(RUSAGE_SELF, &u);
    return (double)(u.ru_utime.tv_sec + u.ru_stime.tv_sec)
           + (double)(u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
}

int main(int argc, char **argv)
{
    if (argc < 3) {
        fprintf(stderr, "usage: bench-modbus DEVICE N [WARMUP [INTERVAL_MS [BAUD]]]\n");
        return 2;
    }
    const int count = atoi(argv[2]);
    const int warmup = argc > 3 ? atoi(argv[3]) : 50;
    const long interval_ms = argc > 4 ? atol(argv[4]) : 0;
    const int baud = argc > 5 ? atoi(argv[5]) : 9600;
    modbus_t *ctx = modbus_new_rtu(argv[1], baud, 'N', 8, 1);
    if (!ctx || modbus_set_slave(ctx, 1) != 0 || modbus_connect(ctx) != 0) {
        fprintf(stderr, "bench-modbus: %s: %s\n", argv[1], modbus_strerror(errno));
        return 2;
    }
    double *micros = malloc(sizeof(double) * (size_t)(count > 0 ? count : 1));
    uint16_t regs[5];
    double cpu0 = 0;
    struct timespec tick;
    clock_gettime(CLOCK_MONOTONIC, &tick);
    for (int i = 0; i < warmup + count; ++i) {
        if (i == warmup)
            cpu0 = cpu_seconds();
        if (interval_ms > 0 && i > 0) {
            tick.tv_nsec += interval_ms % 1000 * 1000000L;
            tick.tv_sec += interval_ms / 1000 + tick.tv_nsec / 1000000000L;
            tick.tv_nsec %= 1000000000L;
            clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &tick, NULL);
        }
        const double t0 = now_us();
        if (modbus_read_registers(ctx, 0, 5, regs) != 5) {
            fprintf(stderr, "bench-modbus: read %d: %s\n", i, modbus_strerror(errno));
            return 1;
        }
        if (i >= warmup)
            micros[i - warmup] = now_us() - t0;
    }
    printf("exchanges %d\ncpu_s %.6f\nregisters %u %u %u %u %u\nrtt_us", count,
           cpu_seconds() - cpu0, regs[0], regs[1], regs[2], regs[3], regs[4]);
    for (int i = 0; i < count; ++i)
        printf(" %.1f", micros[i]);
    printf("\n");
    free(micros);
    modbus_close(ctx);
    modbus_free(ctx);
    return 0;
}
