// The stand-in's store at sizes far past the program's few values: parsing
// and writing a system.reg of VALUES values, all in one key or one key each
// (each shape has its own merge to find the key or the name in), and a
// start of the program over it (the registry view detected, the log folder
// read) in a prefix of its own, made fresh in the folder given.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <string_view>

#include "platform/prefix-posix.h"
#include "platform/reg_file.h"
#include "support/registry_store.h"

namespace {

template <typename Work>
double Seconds(Work work) {
    auto start = std::chrono::steady_clock::now();
    work();
    std::chrono::duration<double> spent = std::chrono::steady_clock::now() - start;
    return spent.count();
}

// A store as an exporter writes it, with the program's own key last; a
// string, a number and a byte list in turn.
std::string Store(long values, bool keyEach) {
    std::string text = "Windows Registry Editor Version 5.00\r\n\r\n";
    if (!keyEach) text += "[HKEY_LOCAL_MACHINE\\Software\\Otro]\r\n";
    for (long i = 0; i < values; ++i) {
        const std::string n = std::to_string(i);
        if (keyEach) text += "\r\n[HKEY_LOCAL_MACHINE\\Software\\Otro\\k" + n + "]\r\n";
        switch (i % 3) {
            case 0: text += "\"valor" + n + "\"=\"dato numero " + n + "\"\r\n"; break;
            case 1: text += "\"valor" + n + "\"=dword:0000" + std::to_string(i % 10000) + "\r\n"; break;
            case 2: text += "\"valor" + n + "\"=hex:01,02,03,04,05,06,07,08,\\\r\n  09,0a,0b,0c\r\n"; break;
        }
    }
    text += "\r\n[HKEY_LOCAL_MACHINE\\Software\\Wow6432Node\\Velmor\\tulvo]\r\n\"ModoReg\"=\"1\"\r\n";
    return text;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 4 || (std::string_view(argv[2]) != "one-key" && std::string_view(argv[2]) != "key-each")) {
        std::fputs("usage: reg_store PREFIX_FOLDER one-key|key-each VALUES\n", stderr);
        return 2;
    }
    const std::string text = Store(std::atol(argv[3]), std::string_view(argv[2]) == "key-each");
    std::optional<platform::RegSections> sections;
    const double parse = Seconds([&] { sections = platform::ParseRegFile(text); });
    if (!sections) {
        std::fputs("reg_store: the store did not parse\n", stderr);
        return 1;
    }
    std::optional<std::string> written;
    const double write = Seconds([&] { written = platform::SerializeRegFile(*sections); });
    if (!written) return 1;

    const std::string prefix = argv[1];
    platform::StartUpInPrefix(prefix);
    std::ofstream(prefix + "/system.reg", std::ios::binary) << text;
    const double start = Seconds([] {
        support::IniciaModosReg();
        support::LeeDirBitacora();
    });
    std::printf("bytes %zu\nparse_s %.3f\nserialize_s %.3f\nstart_s %.3f\n", text.size(), parse, write, start);
    return 0;
}
