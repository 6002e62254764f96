// Stands in for the task executor: writes the arguments it was started
// with, one a line, into the file named by KAL_TASK_RECORD.
#include <cstdio>
#include <cstdlib>

int main(int argc, char** argv)
{
    const char* record = std::getenv("KAL_TASK_RECORD");
    if (!record)
        return 2;
    std::FILE* file = std::fopen(record, "w");
    if (!file)
        return 3;
    for (int i = 1; i < argc; ++i)
        std::fprintf(file, "%s\n", argv[i]);
    std::fclose(file);
    return 0;
}
