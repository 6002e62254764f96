// Stands in for the trend viewer: writes its arguments, one per line, to the
// file named by KAL_FAKE_TRENDBOOK_OUT.
#include <cstdio>
#include <cstdlib>

int main(int argc, char** argv)
{
    const char* out = std::getenv("KAL_FAKE_TRENDBOOK_OUT");
    if (!out)
        return 2;
    std::FILE* f = std::fopen(out, "w");
    if (!f)
        return 3;
    for (int i = 1; i < argc; ++i)
        std::fprintf(f, "%s\n", argv[i]);
    std::fclose(f);
    return 0;
}
