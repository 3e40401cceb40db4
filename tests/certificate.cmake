# The calibration certificate, read back with poppler-utils.
ht_add_test(tst_certificate SOURCES tst_certificate.cpp cli_run.h needs.h LIBS ht_companion LABELS cli)
add_dependencies(tst_certificate ht7250)
target_compile_definitions(tst_certificate PRIVATE HT_CLI="$<TARGET_FILE:ht7250>" HT_VERSION="${PROJECT_VERSION}")
