// Subcommand libraries for the loader's test. The probe writes its
// arguments, one a line, into the file that argv[2] names, and returns 40
// plus their count; PROBE_NO_ENTRY builds a library without the entry.
#include <cstdio>

#include "command_library.h"

#ifndef PROBE_NO_ENTRY
HT7250_COMMAND_MAIN(argc, argv)
{
    std::FILE *f = std::fopen(argv[2], "wb");
    if (!f)
        return 1;
    for (int i = 0; i < argc; ++i)
        std::fprintf(f, "%s\n", argv[i]);
    std::fclose(f);
    return 40 + argc;
}
#else
extern "C" Q_DECL_EXPORT int something_else() { return 0; }
#endif
