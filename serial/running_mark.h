#pragma once

// Marks this process, for as long as it runs, as a running copy of
// `program` ("ht7250-tool", "ht7250"): on Windows a named mutex,
// "Global\<program>-running", which the installer and the uninstaller look
// for before they touch a file, since Windows keeps a running program's
// files from being replaced or removed. Nothing elsewhere.
void markRunning(const char *program);
