// Writes the benchmarks' generated model (a rippled grid of 100,000
// triangles, BenchModels.h) as a native file at the path given, for the
// launch benchmark, which opens it in the editor:
//
//   zelk_bench_model model.zlm
#include <cstdio>

#include "../BenchModels.h"

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s <model.zlm>\n", argv[0]);
        return 2;
    }
    if (!bench::GeneratedDocument().OnSaveDocument(argv[1])) {
        std::fprintf(stderr, "could not write %s\n", argv[1]);
        return 1;
    }
    return 0;
}
