// Stands in for systemctl: appends its arguments, joined by blanks, as one
// line to $KAL_SYSTEMCTL_RECORD. An argument equal to $KAL_SYSTEMCTL_FAIL
// makes it fail with a message on stderr.
#include <cstdio>
#include <cstdlib>
#include <cstring>

int main(int argc, char** argv)
{
    const char* record = std::getenv("KAL_SYSTEMCTL_RECORD");
    const char* fail = std::getenv("KAL_SYSTEMCTL_FAIL");
    if (record) {
        if (std::FILE* file = std::fopen(record, "a")) {
            for (int i = 1; i < argc; ++i)
                std::fprintf(file, i > 1 ? " %s" : "%s", argv[i]);
            std::fputc('\n', file);
            std::fclose(file);
        }
    }
    for (int i = 1; i < argc; ++i) {
        if (fail && std::strcmp(argv[i], fail) == 0) {
            std::fprintf(stderr, "Failed to %s: Access denied\n", fail);
            return 1;
        }
    }
    return 0;
}
