// The floor of the Assimp import benchmark: a process of its own that reads
// one file with the library's ReadFile (the flags given in hexadecimal, as
// the editor asks for them) and exits. Exit status 0 when the library
// returned a scene.
//
//     zelk_assimp_read_floor <file> <flags in hex>
#include <assimp/Importer.hpp>
#include <assimp/scene.h>

#include <cstdlib>

int main(int argc, char** argv) {
    if (argc != 3) return 2;
    const unsigned flags = static_cast<unsigned>(std::strtoul(argv[2], nullptr, 16));
    Assimp::Importer importer;
    return importer.ReadFile(argv[1], flags) != nullptr ? 0 : 1;
}
