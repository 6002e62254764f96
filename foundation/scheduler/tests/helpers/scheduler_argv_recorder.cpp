// Stands in for the task executor: appends one record of the arguments it
// was started with (argv[0] included, each ended by NUL, the record by a
// newline) to $KAL_ARGV_RECORD, or to $KALMORA_HOME/argv.record when only
// that is set (runs started by the user manager get nothing else).
#include <cstdio>
#include <cstdlib>
#include <string>

int main(int argc, char** argv)
{
    std::string path;
    if (const char* record = std::getenv("KAL_ARGV_RECORD"))
        path = record;
    else if (const char* home = std::getenv("KALMORA_HOME"))
        path = std::string(home) + "/argv.record";
    else
        return 2;
    std::FILE* file = std::fopen(path.c_str(), "a");
    if (!file)
        return 3;
    for (int i = 0; i < argc; ++i)
        std::fwrite(argv[i], 1, std::string(argv[i]).size() + 1, file);
    std::fputc('\n', file);
    std::fclose(file);
    return 0;
}
