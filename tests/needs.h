#pragma once
#include <QtTest>

// What a test needs from the machine (a peer program, a font, a locale) and
// does not find. The test command installs all of it and sets
// HT_TESTS_NEED_ALL, so there a gap fails instead of passing as a skip;
// anywhere else the test is skipped, saying what to install.
#define HT_MISSING(what)                                                                           \
    do {                                                                                           \
        if (qEnvironmentVariableIsSet("HT_TESTS_NEED_ALL"))                                        \
            QFAIL(what);                                                                           \
        QSKIP(what);                                                                               \
    } while (false)
