#pragma once

// The run options of a fuzz target that imports each input whole (support/DatasetLineAccount.h).
// A whole import leaves texts in the herd model's pool of texts and the program's caches, which
// stay reachable and are never freed, so libFuzzer takes every input for a leak and scans the
// whole heap after each one: the rate falls from some 30 inputs a second to under 10, too few in
// the 30 s a target is given. Leaks are left to the readers' own targets (jvr, tag_bucket) and
// the sanitized tests; a smaller quarantine and shorter allocation stacks make each allocation of
// the import cheaper, use after free still caught. A caller's own flags or ASAN_OPTIONS win.

#include <cstring>
#include <vector>

extern "C" const char *__asan_default_options() { return "quarantine_size_mb=16:malloc_context_size=5"; }

extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv)
{
    for (int i = 1; i < *argc; ++i)
        if (std::strncmp((*argv)[i], "-detect_leaks=", 14) == 0)
            return 0;
    static std::vector<char *> args;
    static char noLeakCheck[] = "-detect_leaks=0";
    args.assign(*argv, *argv + *argc);
    args.insert(args.begin() + 1, noLeakCheck);
    args.push_back(nullptr);
    *argv = args.data();
    ++*argc;
    return 0;
}
